#include "game/enemies/enemy_spear_controller.h"

#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace game {

namespace {
const engine::Registration<EnemySpearController, RangedEnemyController> kReg(
    "EnemySpearController", [](auto& t) {
        t.Field("EnemySpearPrefab", &EnemySpearController::EnemySpearPrefab);
        t.Field("EnemySpearThrowHand", &EnemySpearController::EnemySpearThrowHand);
        t.Operation("ShootSpear", &EnemySpearController::ShootSpear);
        t.Operation("KillSpear", &EnemySpearController::KillSpear);
    });
}  // namespace

// Facing the player, the spear shrinks to half its size in flight.
const RangedEnemyKind EnemySpearController::kKind{"EnemySpear", {0.0f, 0.0f, 0.0f}, 1.0f, 0.5f};

}  // namespace game
