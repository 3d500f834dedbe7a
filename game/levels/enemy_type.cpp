#include "game/levels/enemy_type.h"

#include "engine/core/type_registry.h"

namespace game {
namespace {
const engine::RecordRegistration<EnemyType> kRegistration("EnemyType", [](auto& r) {
    r.Field("enemyType", &EnemyType::enemyType,
            {EnemyType::EnemyUnarmored, EnemyType::EnemyArcher, EnemyType::EnemySpear,
             EnemyType::EnemyGaintUnarmored});
    r.Field("Run", &EnemyType::Run);
    r.Field("Hide", &EnemyType::Hide);
});
}  // namespace
}  // namespace game
