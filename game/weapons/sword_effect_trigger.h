#pragma once
// On each sword wave: kills the enemy it touches and pushes loose bodies to its side.
#include "engine/core/component.h"
#include "engine/core/identity.h"

namespace game {

class SwordInfo;
class EnemyController;

class SwordEffectTrigger : public engine::Component {
  public:
    engine::Ref<SwordInfo> SI;
    // Pushes to the sword's right when set, else to its left.
    bool Right = false;

    void TriggerEnter(engine::Collider& other) override;

  private:
    engine::Ref<EnemyController> PC;
};

}  // namespace game
