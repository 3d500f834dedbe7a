/*
 * Pays for a coin stone once. TriggerEnter ignores anything that is not a weapon, credits the
 * current level, counts the pickup for the run summary and leaves the switching off to the
 * DelayOff routine.
 */
#include "game/environment/coin_stone_handler.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/physics/collider.h"
#include "game/analytics/run_summary.h"
#include "game/flow/require.h"
#include "game/levels/level_info.h"
#include "game/levels/level_manager.h"
#include "game/weapons/swtich_weapon_manager.h"

namespace game {
namespace {
const engine::Registration<CoinStoneHandler> kRegistration("CoinStoneHandler");
}  // namespace

void CoinStoneHandler::TriggerEnter(engine::Collider& other) {
    if (!allow) return;
    if (!SwtichWeaponManager::isAWeapon(other.object())) return;
    // The stone stays active until DelayOff ends, so without this a second contact within that
    // half second would pay again.
    allow = false;
    LevelInfo* level = Require(LevelManager::instance, "LevelManager").CurrentLevel.Get();
    Require(level, "current level").AddOtherStuffCoinCount(1, &transform());
    CountInRun(engine(), "coinStonesCollected");
    StartRoutine(DelayOff(kOffDelay));
}

engine::Routine CoinStoneHandler::DelayOff(float time) {
    co_await engine::WaitSeconds{time};
    object().SetActive(false);
}

}  // namespace game
