#pragma once
// A spear thrower: walks to its post, faces the player and throws spears from its throwing hand
// for as long as it lives (the shared design is RangedEnemyController).
#include "engine/core/identity.h"
#include "game/enemies/enemy_spear_info.h"
#include "game/enemies/ranged_enemy_controller.h"

namespace game {

class EnemySpearController : public RangedEnemyController {
  public:
    static const RangedEnemyKind kKind;

    EnemySpearController() : RangedEnemyController(kKind) {}

    engine::Ref<EnemySpearInfo> EnemySpearPrefab;     // on a template
    engine::Ref<engine::Object> EnemySpearThrowHand;  // the hand bone that holds a readied spear

    EnemySpearInfo& GetSpear(bool New) { return static_cast<EnemySpearInfo&>(GetProjectile(New)); }
    void ShootSpear() { ShootProjectile(); }
    void KillSpear() { KillProjectile(); }
    EnemySpearInfo* currentSpear() const { return static_cast<EnemySpearInfo*>(inFlight()); }

  protected:
    WeaponInfo* ProjectilePrefab() const override { return EnemySpearPrefab.Get(); }
    engine::Object* Hand() const override { return EnemySpearThrowHand.Get(); }
    const char* PrefabField() const override { return "EnemySpearPrefab"; }
    const char* HandField() const override { return "EnemySpearThrowHand"; }
};

}  // namespace game
