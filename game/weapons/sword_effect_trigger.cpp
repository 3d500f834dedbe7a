/*
 * Turns a wave's contact into a kill and a sideways push: TriggerEnter looks for an enemy on the
 * touched object, then hands that object's transform and a left or right unit vector to
 * SwordManager, which applies the force.
 */
#include "game/weapons/sword_effect_trigger.h"

#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/physics/collider.h"
#include "game/enemies/enemy_controller.h"
#include "game/weapons/sword_info.h"
#include "game/weapons/sword_manager.h"

namespace game {
namespace {
const engine::Registration<SwordEffectTrigger> kRegistration("SwordEffectTrigger", [](auto& t) {
    t.Field("SI", &SwordEffectTrigger::SI);
    t.Field("Right", &SwordEffectTrigger::Right);
});
}  // namespace

void SwordEffectTrigger::TriggerEnter(engine::Collider& other) {
    // Whatever its tag, an enemy touched by a wave dies.
    EnemyController* enemy = other.object().GetComponent<EnemyController>();
    PC.Reset(enemy);
    if (enemy) enemy->EnemyDeath(false, false, false);
    SwordManager* manager = SwordManager::instance;
    SwordInfo* sword = SI.Get();
    // Checked after the kill, which needs neither of them; without a manager or sword only the
    // push is skipped.
    if (!manager || !sword) return;
    manager->SwordEffect(Right ? glm::vec3(1, 0, 0) : glm::vec3(-1, 0, 0), other.transform(), *sword);
}

}  // namespace game
