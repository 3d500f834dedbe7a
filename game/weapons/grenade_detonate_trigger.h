#pragma once
// A grenade's blast volume: grown while the grenade explodes, it kills the live enemies it touches
// and demolishes the destructible structures it touches a quarter second later.
#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "engine/core/routine.h"

namespace game {

class EnemyController;

class GrenadeDetonateTrigger : public engine::Component {
  public:
    static constexpr float kDemolishDelay = 0.25f;

    void TriggerEnter(engine::Collider& other) override;

  private:
    // Demolishes the structure after `time` s unless its fracture went meanwhile.
    engine::Routine DelayDemolish(engine::Ref<engine::Component> DH, float time);

    engine::Ref<EnemyController> EC;
    // The last structure touched (its handler, as a component).
    engine::Ref<engine::Component> damagehandler;
};

}  // namespace game
