/*
 * Routes solid contacts and trigger contacts on one body into Hit, which checks the weapon tags,
 * kills the enemy through its controller and, for an arrow, hands the arrow to the enemy manager.
 */
#include "game/enemies/enemy_damage.h"

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"
#include "game/enemies/enemy_controller.h"
#include "game/levels/enemy_manager.h"
#include "game/weapons/arrow_info.h"

namespace game {

namespace {
const engine::Registration<EnemyDamage> kReg("EnemyDamage", [](auto& t) { t.Field("EC", &EnemyDamage::EC); });

bool IsPlayerWeapon(const engine::Object& o) {
    return o.CompareTag("Arrow") || o.CompareTag("Nuke") || o.CompareTag("Sword") ||
           o.CompareTag("KillerObj");
}
}  // namespace

void EnemyDamage::CollisionEnter(const engine::Collision& collision) {
    if (collision.collider) Hit(collision.collider->object());
}

void EnemyDamage::TriggerEnter(engine::Collider& other) {
    Hit(other.object());
}

void EnemyDamage::Hit(engine::Object& other) {
    EnemyController* enemy = EC.Get();
    // Several bodies can share one enemy, so once it is marked dead further contacts do nothing
    // and no second arrow is attached.
    if (!enemy || enemy->dead || !IsPlayerWeapon(other)) return;
    const bool arrow = other.CompareTag("Arrow");
    enemy->EnemyDeath(false, arrow, false);
    if (!arrow) return;
    // A nuke, sword or KillerObj has already returned above.
    if (auto* info = other.GetComponent<ArrowInfo>(); info && EnemyManager::instance)
        EnemyManager::instance->ArrowAdjustmentWhenHitEnemySkin(info, enemy->transform(), true);
}

}  // namespace game
