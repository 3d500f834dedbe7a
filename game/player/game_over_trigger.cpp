#include "game/player/game_over_trigger.h"

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/physics/collider.h"
#include "game/enemies/enemy_controller.h"

namespace game {
namespace {
const engine::Registration<GameOverTrigger> kRegistration("GameOverTrigger");
}  // namespace

void GameOverTrigger::TriggerStay(engine::Collider& other) {
    engine::Object& o = other.object();
    if (o.name == kRemovedName || !o.CompareTag("Enemy")) return;
    EnemyController* enemy = o.GetComponent<EnemyController>();
    if (!enemy) return;
    // Renamed first so that a second stay call in this step cannot kill it twice.
    o.name = kRemovedName;
    enemy->EnemyDeath(false, false, true);
}

}  // namespace game
