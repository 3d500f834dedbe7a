#pragma once
// The player's hit volume: each enemy projectile entering it shakes the device, costs the player
// 1 health and is put away a moment later.
#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "engine/core/routine.h"

namespace game {

class PlayerHealthTrigger : public engine::Component {
  public:
    static constexpr float kProjectileHideDelay = 0.25f;
    static constexpr long kHitVibrationMs = 20;

    // Only colliders tagged "EnemyArrow" count.
    void TriggerEnter(engine::Collider& other) override;

  private:
    engine::Routine DelayHide(engine::Ref<engine::Object> projectile);
};

}  // namespace game
