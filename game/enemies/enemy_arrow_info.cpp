/*
 * Registers EnemyArrowInfo by name on top of WeaponInfo, with ResetMe as a callable operation.
 */
#include "game/enemies/enemy_arrow_info.h"

#include "engine/core/type_registry.h"

namespace game {
namespace {
const engine::Registration<EnemyArrowInfo, WeaponInfo> kRegistration("EnemyArrowInfo", [](auto& t) {
    t.Operation("ResetMe", &EnemyArrowInfo::ResetMe);
});
}  // namespace
}  // namespace game
