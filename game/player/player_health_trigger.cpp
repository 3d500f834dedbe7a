/*
 * Answers an enemy projectile's entry with a vibration, a count in the run's statistics and one
 * health point lost, while a routine hides the projectile later.
 */
#include "game/player/player_health_trigger.h"

#include <stdexcept>

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/physics/collider.h"
#include "game/analytics/run_summary.h"
#include "game/flow/player_manager.h"
#include "game/interface/vibration_bridge.h"
#include "game/player/player_controller.h"

namespace game {
namespace {
const engine::Registration<PlayerHealthTrigger> kRegistration("PlayerHealthTrigger");
}  // namespace

void PlayerHealthTrigger::TriggerEnter(engine::Collider& other) {
    engine::Object& projectile = other.object();
    // Returns before any effect, so other colliders cost no health and are not hidden.
    if (!projectile.CompareTag("EnemyArrow")) return;
    My_Vibration::Vibrate_It(engine(), kHitVibrationMs);
    // The projectile stays visible in the player's face for a moment before it is put away.
    StartRoutine(DelayHide(engine::Ref<engine::Object>(&projectile)));
    CountInRun(engine(), "hitsTaken");
    PlayerManager::Current().HitByEnemyWeapon(1);
}

engine::Routine PlayerHealthTrigger::DelayHide(engine::Ref<engine::Object> projectile) {
    co_await engine::WaitSeconds{kProjectileHideDelay};
    // Looked up again after the wait, because the projectile may have been destroyed in that
    // quarter second.
    if (engine::Object* o = projectile.Get()) o->SetActive(false);
}

}  // namespace game
