/*
 * Registers the spear component with WeaponInfo as its base and exposes ResetMe by name.
 */
#include "game/enemies/enemy_spear_info.h"

#include "engine/core/type_registry.h"

namespace game {
namespace {
const engine::Registration<EnemySpearInfo, WeaponInfo> kRegistration("EnemySpearInfo", [](auto& t) {
    t.Operation("ResetMe", &EnemySpearInfo::ResetMe);
});
}  // namespace
}  // namespace game
