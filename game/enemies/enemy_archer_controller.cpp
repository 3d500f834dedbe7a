#include "game/enemies/enemy_archer_controller.h"

#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace game {

namespace {
const engine::Registration<EnemyArcherController, RangedEnemyController> kReg(
    "EnemyArcherController", [](auto& t) {
        t.Field("EnemyArrowPrefab", &EnemyArcherController::EnemyArrowPrefab);
        t.Field("EnemyBowHand", &EnemyArcherController::EnemyBowHand);
        t.Operation("ShootArrow", &EnemyArcherController::ShootArrow);
        t.Operation("KillArrow", &EnemyArcherController::KillArrow);
    });
}  // namespace

// Side-on to the player, the arrow grows from two-thirds to full size as it leaves the bow.
const RangedEnemyKind EnemyArcherController::kKind{"EnemyArcher", {0.0f, 90.0f, 0.0f}, 0.6666663f, 1.0f};

}  // namespace game
