#include "game/player/game_over_trigger.h"

#include <limits>

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/physics/collider.h"
#include "game/enemies/enemy_controller.h"
#include "game/flow/game_manager.h"

namespace game {
namespace {
const engine::Registration<GameOverTrigger> kRegistration("GameOverTrigger");
}  // namespace

void GameOverTrigger::TriggerStay(engine::Collider& other) {
    // Only play counts kills: an enemy removed in the main menu would be a kill lost, or would
    // start the later levels' extra time before play.
    if (!GameManager::instance || !GameManager::instance->IsGamePlayState()) return;
    engine::Object& o = other.object();
    if (o.name == kRemovedName || !o.CompareTag("Enemy")) return;
    EnemyController* enemy = o.GetComponent<EnemyController>();
    if (!enemy) return;
    // Renamed first so that a second stay call in this step cannot kill it twice.
    o.name = kRemovedName;
    enemy->EnemyDeath(false, false, true);
}

float GameOverTrigger::DistanceTo(const glm::vec3& point) const {
    const auto* box = object().GetComponent<engine::BoxCollider>();
    if (!box) return std::numeric_limits<float>::max();
    // The box is axis-aligned in the object's own frame, so clamping there finds its nearest point.
    const engine::Transform& t = transform();
    const glm::vec3 half = box->size * 0.5f;
    const glm::vec3 local =
        glm::clamp(t.InverseTransformPoint(point), box->center - half, box->center + half);
    return glm::length(point - t.TransformPoint(local));
}

}  // namespace game
