#pragma once
// Added to every ragdoll body of an enemy: a player weapon touching the body kills the enemy,
// and an arrow sticks in it.
#include "engine/core/component.h"
#include "engine/core/identity.h"

namespace engine {
class Object;
}

namespace game {

class EnemyController;

class EnemyDamage : public engine::Component {
  public:
    engine::Ref<EnemyController> EC;

    void CollisionEnter(const engine::Collision& collision) override;
    void TriggerEnter(engine::Collider& other) override;
    // A contact with `other`: kills the enemy when it is a player weapon.
    void Hit(engine::Object& other);
};

}  // namespace game
