#pragma once
// Receives the attack animation's events on the enemy's model.
#include "engine/core/component.h"
#include "engine/core/identity.h"

namespace game {

class EnemyController;

class EnemyEventHandler : public engine::Component {
  public:
    engine::Ref<EnemyController> EC;

    void ReadyWeapon();
    void WeaponAttack();
};

}  // namespace game
