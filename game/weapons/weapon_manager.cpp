/*
 * Runs the timing, aiming and buying shared by the weapons. A tap routine waits, then asks the
 * current player to launch, while LaunchBy starts the member's own DelayLaunch. Each of the two
 * routines has one handle, stopped before it is replaced. What differs per weapon comes from its
 * table row, and purchases go through GameKeys.
 */
#include "game/weapons/weapon_manager.h"

#include <algorithm>

#include "engine/core/type_registry.h"
#include "game/flow/game_keys.h"
#include "game/flow/player_manager.h"
#include "game/flow/require.h"
#include "game/interface/game_currency_handler.h"
#include "game/player/lauch_point.h"
#include "game/player/player_controller.h"
#include "game/weapons/swtich_weapon_manager.h"
#include "game/weapons/weapon_kinds.h"

namespace game {
namespace {
// The family's operations, inherited by every member's registration.
const engine::Registration<WeaponManager> kRegistration("WeaponManager", [](auto& t) {
    t.Operation("TapToLaunch", &WeaponManager::TapToLaunch);
    t.Operation("StopEveryCor", &WeaponManager::StopEveryCor);
    t.Operation("StopLaunchCor", &WeaponManager::StopLaunchCor);
    t.Operation("StopTapLaunchCor", &WeaponManager::StopTapLaunchCor);
});
}  // namespace

const WeaponKind& WeaponManager::Kind() const {
    const WeaponKind* kind = FindWeaponKind(weapon_);
    // The weapon is set at construction, so this throws only for a manager built with a value
    // outside the table, whose rows are 0 to 3.
    if (!kind) throw std::logic_error(std::string(TypeName()) + " manages a weapon with no row");
    return *kind;
}

engine::Transform& WeaponManager::LaunchOrigin(PlayerController& PC) {
    LauchPoint* lp = PC.LaunchPoint_.Get();
    if (!lp || lp->launchPoints.empty() || !lp->launchPoints[0])
        throw std::runtime_error("the player has no launch point to launch from");
    return lp->launchPoints[0]->transform();
}

// Pitch and roll stay as they are. A yaw of 90 with 5 degrees gives 85 to 95; the sum is not
// wrapped at 360.
glm::vec3 WeaponManager::SpreadYaw(const engine::Transform& t, float degrees) {
    glm::vec3 angles = t.eulerAngles();
    angles.y += engine().random().Range(-degrees, degrees);
    return angles;
}

void WeaponManager::LaunchBy(PlayerController* PC) {
    // Overwriting the handle without this stop would leave the earlier launch running with nothing
    // left to stop it.
    StopLaunchCor();
    LaunchCor = StartRoutine(DelayLaunch(engine::Ref<PlayerController>(PC)));
}

void WeaponManager::TapToLaunch(float time) {
    StopTapLaunchCor();
    TapLaunchCor = StartRoutine(DelayTapToLaunch(time));
}

engine::Routine WeaponManager::DelayTapToLaunch(float time) {
    co_await engine::WaitSeconds{time};
    PlayerManager::Current().Launch();
    // Keep this last: TapToLaunch stops the handle of this very routine before storing the next
    // one. The sword, with a first tap at 1 s and a repeat of 2.5 s, asks at about 1, 3.5 and 6 s.
    if (const std::optional<float> repeat = Kind().tapRepeat) TapToLaunch(*repeat);
}

void WeaponManager::StopEveryCor() {
    StopLaunchCor();
    StopTapLaunchCor();
}

void WeaponManager::StopLaunchCor() {
    StopRoutine(LaunchCor);
}

void WeaponManager::StopTapLaunchCor() {
    StopRoutine(TapLaunchCor);
}

void WeaponManager::BuyWithCoins(int balance) {
    GameKeys& keys = Require(GameKeys::instance, "GameKeys");
    if (keys.GetWeaponLockStatus(weapon_) != 0) return;
    const int price = keys.GetWeaponPrice(weapon_);
    // A balance equal to the price is enough.
    if (balance < price) return;
    // The lock, the loadout and the balance land together: a weapon is never owned unpaid.
    keys.SaveTogether([&] {
        keys.SetWeaponLockStatus(weapon_, 1);
        if (SwtichWeaponManager* switcher = SwtichWeaponManager::instance) switcher->AddNewWeapon(weapon_);
        if (GameCurrencyHandler* coins = GameCurrencyHandler::instance) {
            coins->AddToCoins(-price);
            coins->SaveCoins();
            coins->UpdateUI();
        } else {
            // Without the coin counter the balance is still charged, so a purchase is never free.
            keys.SetCoins(std::max(0, keys.GetCoins() - price));
        }
    });
}

}  // namespace game
