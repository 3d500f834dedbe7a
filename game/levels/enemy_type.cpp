/*
 * Registers the enemy record, with the four kinds its enemyType field accepts, and turns a kind
 * into text for counting.
 */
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

// There is no default case, so a compiler can warn about a kind added without a name; other values
// fall through to the final return.
const char* EnemyType::Name(Type type) {
    switch (type) {
        case EnemyUnarmored:
            return "EnemyUnarmored";
        case EnemyArcher:
            return "EnemyArcher";
        case EnemySpear:
            return "EnemySpear";
        case EnemyGaintUnarmored:
            return "EnemyGaintUnarmored";
    }
    return "unknown";
}

}  // namespace game
