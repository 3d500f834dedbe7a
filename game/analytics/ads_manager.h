#pragma once
// Starts the social, game-analytics and publisher SDKs with the application and keeps the social
// SDK's app activation current on every resume. Lives for the whole run.
#include "engine/core/component.h"

namespace game {

class AdsManager : public engine::Component {
  public:
    static inline AdsManager* instance = nullptr;

    void Wake() override;
    void FirstFrame() override;
    void ApplicationPause(bool paused) override;
    void OnDestroy() override;

  private:
    void ActivateSocial();
};

}  // namespace game
