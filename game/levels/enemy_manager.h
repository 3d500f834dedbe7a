#pragma once
// The catalogue of enemy templates per kind, and the dispatcher of the few operations that
// depend on the kind of enemy. Its object is the parent of every enemy and enemy projectile.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "game/levels/enemy_type.h"

namespace engine {
class Material;
class Transform;
}  // namespace engine

namespace game {

class ArrowInfo;
class EnemyController;

class EnemyManager : public engine::Component {
  public:
    struct EnemiesCredentials {
        engine::Ref<EnemyController> EnemyPrefab;  // on a template object
    };
    struct EnemiesPrefabs {
        std::vector<EnemiesCredentials> Prefabs;
    };

    static inline EnemyManager* instance = nullptr;

    std::shared_ptr<engine::Material> DeadEnemyMaterial;
    EnemiesPrefabs EnemyUnarmoredPrefab;
    EnemiesPrefabs EnemyArcherPrefab;
    EnemiesPrefabs EnemySpearPrefab;
    EnemiesPrefabs EnemyGaintUnarmoredPrefab;

    void Wake() override;
    void OnDestroy() override;

    // A new enemy of the kind, from one of its templates at random, with its starting speed;
    // nullptr for a kind outside the four. Throws when the kind has no usable template.
    EnemyController* GetEnemyPrefab(const EnemyType& enemyType);
    // True for unarmored and giant enemies: they wander instead of marching to a marker.
    bool IDontUseMoveDirection(EnemyController& EC);
    // Cancels the dead enemy's projectile in flight.
    void EnemyDeath(EnemyController& EC);
    // Animation event: the enemy readies its projectile.
    void WeaponReadyBeforeAttack(EnemyController& EC);
    // Animation event: the enemy throws its projectile.
    void WeaponAttackUsingAnimation(EnemyController& EC);
    // Makes a player arrow stick in the enemy it hit.
    void ArrowAdjustmentWhenHitEnemySkin(ArrowInfo* AI, engine::Transform& Parent, bool SetPosition);

  private:
    EnemiesPrefabs* Catalogue(int kind);
};

}  // namespace game
