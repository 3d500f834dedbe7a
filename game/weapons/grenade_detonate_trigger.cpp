#include "game/weapons/grenade_detonate_trigger.h"

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/physics/collider.h"
#include "game/enemies/enemy_controller.h"
#include "game/weapons/grenade_demolishable.h"

namespace game {
namespace {
const engine::Registration<GrenadeDetonateTrigger> kRegistration("GrenadeDetonateTrigger");

GrenadeDemolishable* Demolishable(engine::Component* c) {
    return dynamic_cast<GrenadeDemolishable*>(c);
}
}  // namespace

void GrenadeDetonateTrigger::TriggerEnter(engine::Collider& other) {
    engine::Object& touched = other.object();
    // A dead enemy is tagged "Un" and falls through to the structure check, which passes it by.
    if (touched.CompareTag("Enemy")) {
        EnemyController* enemy = touched.GetComponent<EnemyController>();
        EC.Reset(enemy);
        if (enemy) enemy->EnemyDeath(false, false, false);
        return;
    }
    GrenadeDemolishable* structure = touched.GetComponent<GrenadeDemolishable>();
    damagehandler.Reset(dynamic_cast<engine::Component*>(structure));
    if (damagehandler) StartRoutine(DelayDemolish(damagehandler, kDemolishDelay));
}

engine::Routine GrenadeDetonateTrigger::DelayDemolish(engine::Ref<engine::Component> DH, float time) {
    co_await engine::WaitSeconds{time};
    // A piece broken meanwhile (by a sword, a nuke or an earlier blast) is left alone.
    GrenadeDemolishable* structure = Demolishable(DH.Get());
    if (structure && structure->FracturePresent()) structure->Demolish_();
}

}  // namespace game
