#pragma once
// The enemy arrival volume: an enemy that reaches it dies at once (and counts as a kill).
#include "engine/core/component.h"

namespace game {

class GameOverTrigger : public engine::Component {
  public:
    // Name given to an enemy on its way out, so it is killed only once.
    static constexpr const char* kRemovedName = "E_";

    void TriggerStay(engine::Collider& other) override;
};

}  // namespace game
