/*
 * Forwards the two attack events, registered here by name, to the enemy manager together with the
 * enemy they concern. Either event does nothing while EC is empty or no manager exists.
 */
#include "game/enemies/enemy_event_handler.h"

#include "engine/core/type_registry.h"
#include "game/enemies/enemy_controller.h"
#include "game/levels/enemy_manager.h"

namespace game {

namespace {
const engine::Registration<EnemyEventHandler> kReg("EnemyEventHandler", [](auto& t) {
    t.Field("EC", &EnemyEventHandler::EC);
    t.Operation("ReadyWeapon", &EnemyEventHandler::ReadyWeapon);
    t.Operation("WeaponAttack", &EnemyEventHandler::WeaponAttack);
});
}  // namespace

void EnemyEventHandler::ReadyWeapon() {
    if (EC && EnemyManager::instance) EnemyManager::instance->WeaponReadyBeforeAttack(*EC);
}

void EnemyEventHandler::WeaponAttack() {
    if (EC && EnemyManager::instance) EnemyManager::instance->WeaponAttackUsingAnimation(*EC);
}

}  // namespace game
