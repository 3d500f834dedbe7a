#pragma once
// Configures and starts the attribution SDK on its first frame.
#include <string>

#include "engine/core/component.h"

namespace game {

class AttributionStartup : public engine::Component {
  public:
    // The app token is a build setting, kept in the scene: 12 lowercase letters and digits.
    std::string appToken = "wq3mz8hvcx7a";

    void FirstFrame() override;
    // Starts the attribution SDK with this token, on a new scene object carrying its component.
    void InitAttribution(const std::string& appToken);
};

}  // namespace game
