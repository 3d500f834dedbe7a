#pragma once
// Small components of the demonstration scene, so it moves before the game's own parts exist.
#include <string>

#include "engine/core/component.h"
#include "engine/core/identity.h"

namespace engine {
class Text;
}

namespace frontend {

// Fills the image on its object from empty to full every `seconds` of game time, again
// and again, and shows the share in `label` ("<prefix>NN%") when one is set.
class FillLoop : public engine::Component {
  public:
    float seconds = 3.0f;
    engine::Ref<engine::Text> label;
    std::string prefix;

    void Frame() override;
};

}  // namespace frontend
