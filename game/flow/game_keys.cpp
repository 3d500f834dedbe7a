/*
 * Reads and writes the game's progress through the engine's key-value store and keeps no copy of
 * the values. Wake registers the instance and writes the first-run values if they are missing;
 * Frame retries writes the store could not make. Getters for balances, levels, the repeat rate and
 * prices go through AtLeast, which replaces a number that is too low, while lock states and flags
 * are returned as stored.
 */
#include "game/flow/game_keys.h"

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/store/key_value_store.h"
#include "game/flow/game_constraints.h"

namespace game {
namespace {
const engine::Registration<GameKeys> kRegistration("GameKeys");
using C = GameConstraints;

// Formats for messages: 7 and 9 give "[7, 9]", and an empty list gives "[]".
std::string List(const std::vector<int64_t>& values) {
    std::string out;
    for (int64_t v : values) out += (out.empty() ? "" : ", ") + std::to_string(v);
    return "[" + out + "]";
}
}  // namespace

void GameKeys::Wake() {
    // The latest instance to wake takes over, whether or not an earlier one is still registered.
    instance = this;
    Initialization();
}

void GameKeys::Frame() {
    // A write that failed (a full disk) is held by the store; it lands with the next write, and here
    // too, so that progress is saved soon after space returns even when nothing else is written.
    engine::KeyValueStore& store = Store();
    if (!store.HasUnsavedWrites()) {
        sinceRetry_ = 0.0f;
        return;
    }
    // Unscaled time keeps the retries going while game time is slowed or stopped.
    sinceRetry_ += engine().time().unscaledDelta;
    if (sinceRetry_ < kRetrySeconds) return;
    // Cleared before the attempt, so a retry that fails waits the full interval again.
    sinceRetry_ = 0.0f;
    store.RetryUnsaved();
}

void GameKeys::OnDestroy() {
    // A newer instance may have registered already; its pointer must stay.
    if (instance == this) instance = nullptr;
}

engine::KeyValueStore& GameKeys::Store() const {
    return engine().store();
}

void GameKeys::WarnOnce(const std::string& key, const std::string& what) {
    // The insert reports whether the key is new, so the set doubles as the test for a first
    // warning.
    if (warned_.insert(key).second) spdlog::warn("stored {} {}", key, what);
}

// A missing key yields the fallback, which callers choose at or above least so that it passes
// without a warning. A stored -3 for coins is read as 0 with a warning; the store itself is not
// corrected.
int GameKeys::AtLeast(const std::string& key, int least, int fallback) {
    const int value = Store().GetInt(key, fallback);
    if (value >= least) return value;
    WarnOnce(key, "is " + std::to_string(value) + ", below " + std::to_string(least) + "; read as " +
                      std::to_string(fallback));
    return fallback;
}

void GameKeys::Initialization() {
    if (GameVersionHasKey(1)) return;
    // The version key marks the first run as done, so it must land together with the defaults.
    // Written on its own, an interruption could leave it in place with the other keys missing, and
    // the check above would then skip them on each later start.
    SaveTogether([this] {
        SetGameVerionKey(1, 1);
        SetCoins(0);
        SetGems(0);
        SetLevelNumber(1);
        // Weapons not listed here read as lock status 0, and a weapon without a price reads as 10.
        SetWeaponLockStatus(Weapon::Arrow, 1);
        SetWeaponLockStatus(Weapon::Sword, 1);
        SetWeaponPrice(Weapon::Sword, 5);
        SetWeaponPrice(Weapon::Nuke, 5);
        SetWeaponPrice(Weapon::Grenade, 100);
    });
}

void GameKeys::SaveTogether(const std::function<void()>& body) {
    Store().WriteTogether(body);
}

bool GameKeys::HasUnsavedProgress() const {
    return Store().HasUnsavedWrites();
}

bool GameKeys::GameVersionHasKey(int v) {
    return Store().HasKey(C::Key(C::GameVersion, v));
}
void GameKeys::SetGameVerionKey(int v, int value) {
    Store().SetInt(C::Key(C::GameVersion, v), value);
}
int GameKeys::GetGameVersionKey(int v) {
    return Store().GetInt(C::Key(C::GameVersion, v), 0);
}
void GameKeys::SetCoins(int value) {
    Store().SetInt(C::Coins, value);
}
int GameKeys::GetCoins() {
    return AtLeast(C::Coins, 0, 0);
}
void GameKeys::SetGems(int value) {
    Store().SetInt(C::Gems, value);
}
int GameKeys::GetGems() {
    return AtLeast(C::Gems, 0, 0);
}
void GameKeys::SetLevelNumber(int value) {
    Store().SetInt(C::Level, value);
}
int GameKeys::GetLevelNumber() {
    return AtLeast(C::Level, 1, 1);
}
void GameKeys::SetLevelNumberIndex(int value) {
    Store().SetInt(C::LevelsIndex, value);
}
int GameKeys::GetLevelNumberIndex() {
    return AtLeast(C::LevelsIndex, 1, 1);
}
bool GameKeys::LevelRandomizationOrderHasKey() {
    return Store().HasKey(C::LevelsRandomizationOrder);
}
void GameKeys::SetLevelRandomizationOrder(const LevelRandomization& LR) {
    Store().SetString(C::LevelsRandomizationOrder, LR.ToJson());
}
LevelRandomization GameKeys::GetLevelRandomizationOrder() {
    return LevelRandomization::FromJson(Store().GetString(C::LevelsRandomizationOrder, ""));
}
void GameKeys::SetLevelRepeatRate(int count) {
    Store().SetInt(C::LevelRepeatRate, count);
}
int GameKeys::GetLevelRepeatRate() {
    return AtLeast(C::LevelRepeatRate, 0, 0);
}
bool GameKeys::HasKeyCurrentSelectedWeapons() {
    return Store().HasKey(C::CurrentSelectedWeapons);
}
void GameKeys::SetCurrentSelectedWeapons(const CurrentSelectedWeapons& CSW) {
    Store().SetString(C::CurrentSelectedWeapons, CSW.ToJson());
}
// FromJson sorts out the entries that match no weapon into unknown. If some weapons remain, the
// shortened loadout is returned with a warning and the stored text stays unchanged. If none
// remain, it throws instead of returning an empty loadout.
CurrentSelectedWeapons GameKeys::GetCurrentSelectedWeapons() {
    std::vector<int64_t> unknown;
    CurrentSelectedWeapons loadout =
        CurrentSelectedWeapons::FromJson(Store().GetString(C::CurrentSelectedWeapons, ""), &unknown);
    if (unknown.empty()) return loadout;
    if (loadout.Weapons.empty())
        throw std::runtime_error("stored loadout names no weapon the game has: " + List(unknown));
    WarnOnce(C::CurrentSelectedWeapons, "names weapons the game does not have, left out: " + List(unknown));
    return loadout;
}
void GameKeys::SetWeaponLockStatus(int index, int value) {
    Store().SetInt(C::Key(C::WeaponLockStatus, index), value);
}
int GameKeys::GetWeaponLockStatus(int index) {
    return Store().GetInt(C::Key(C::WeaponLockStatus, index), 0);
}
void GameKeys::SetWeaponPrice(int index, int price) {
    Store().SetInt(C::Key(C::WeaponPrice, index), price);
}
// Zero is a valid price and is kept; a stored -5 reads as 10, the same as a missing key.
int GameKeys::GetWeaponPrice(int index) {
    // A negative price would pay the player for a purchase.
    return AtLeast(C::Key(C::WeaponPrice, index), 0, 10);
}
void GameKeys::SetDontDrestroyCheck(int value) {
    Store().SetInt(C::DontDestroyCheck, value);
}
int GameKeys::GetDontDrestroyCheck() {
    return Store().GetInt(C::DontDestroyCheck, 0);
}
void GameKeys::SetFirstWeaponBuyTutorialCheck(int value) {
    Store().SetInt(C::FirstWeaponBuyTutorialCheck, value);
}
int GameKeys::GetFirstWeaponBuyTutorialCheck() {
    return Store().GetInt(C::FirstWeaponBuyTutorialCheck, 0);
}

}  // namespace game
