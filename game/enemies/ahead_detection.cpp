/*
 * Turns an unarmored enemy when its trigger volume meets an object tagged "Ray", by finding
 * EnemyUnarmored on the object that holds EC; other enemies have no such component and are left
 * alone.
 */
#include "game/enemies/ahead_detection.h"

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/physics/collider.h"
#include "game/enemies/enemy_unarmored.h"

namespace game {

namespace {
const engine::Registration<AheadDetection> kReg("AheadDetection",
                                                [](auto& t) { t.Field("EC", &AheadDetection::EC); });
}  // namespace

void AheadDetection::TriggerEnter(engine::Collider& other) {
    if (!other.object().CompareTag("Ray") || !EC) return;
    if (auto* wanderer = EC->object().GetComponent<EnemyUnarmored>()) wanderer->ChnageDirection(0);
}

}  // namespace game
