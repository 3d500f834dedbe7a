#pragma once
// An archer: walks to its post, turns side-on to the player and shoots arrows from its bow hand
// for as long as it lives (the shared design is RangedEnemyController).
#include "engine/core/identity.h"
#include "game/enemies/enemy_arrow_info.h"
#include "game/enemies/ranged_enemy_controller.h"

namespace game {

class EnemyArcherController : public RangedEnemyController {
  public:
    static const RangedEnemyKind kKind;

    EnemyArcherController() : RangedEnemyController(kKind) {}

    engine::Ref<EnemyArrowInfo> EnemyArrowPrefab;  // on a template
    engine::Ref<engine::Object> EnemyBowHand;      // the hand bone that holds a readied arrow

    EnemyArrowInfo& GetArrow(bool New) { return static_cast<EnemyArrowInfo&>(GetProjectile(New)); }
    void ShootArrow() { ShootProjectile(); }
    void KillArrow() { KillProjectile(); }
    EnemyArrowInfo* currentArrow() const { return static_cast<EnemyArrowInfo*>(inFlight()); }

  protected:
    WeaponInfo* ProjectilePrefab() const override { return EnemyArrowPrefab.Get(); }
    engine::Object* Hand() const override { return EnemyBowHand.Get(); }
    const char* PrefabField() const override { return "EnemyArrowPrefab"; }
    const char* HandField() const override { return "EnemyBowHand"; }
};

}  // namespace game
