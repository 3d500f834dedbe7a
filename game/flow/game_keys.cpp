#include "game/flow/game_keys.h"

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/store/key_value_store.h"
#include "game/flow/game_constraints.h"

namespace game {
namespace {
const engine::Registration<GameKeys> kRegistration("GameKeys");
using C = GameConstraints;
}  // namespace

void GameKeys::Wake() {
    instance = this;
    Initialization();
}

void GameKeys::OnDestroy() {
    if (instance == this) instance = nullptr;
}

engine::KeyValueStore& GameKeys::Store() const {
    return engine().store();
}

void GameKeys::Initialization() {
    if (GameVersionHasKey(1)) return;
    SetGameVerionKey(1, 1);
    SetCoins(0);
    SetGems(0);
    SetLevelNumber(1);
    SetWeaponLockStatus(Weapon::Arrow, 1);
    SetWeaponLockStatus(Weapon::Sword, 1);
    SetWeaponPrice(Weapon::Sword, 5);
    SetWeaponPrice(Weapon::Nuke, 5);
    SetWeaponPrice(Weapon::Grenade, 100);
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
    return Store().GetInt(C::Coins, 0);
}
void GameKeys::SetGems(int value) {
    Store().SetInt(C::Gems, value);
}
int GameKeys::GetGems() {
    return Store().GetInt(C::Gems, 0);
}
void GameKeys::SetLevelNumber(int value) {
    Store().SetInt(C::Level, value);
}
int GameKeys::GetLevelNumber() {
    return Store().GetInt(C::Level, 1);
}
void GameKeys::SetLevelNumberIndex(int value) {
    Store().SetInt(C::LevelsIndex, value);
}
int GameKeys::GetLevelNumberIndex() {
    return Store().GetInt(C::LevelsIndex, 1);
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
    return Store().GetInt(C::LevelRepeatRate, 0);
}
bool GameKeys::HasKeyCurrentSelectedWeapons() {
    return Store().HasKey(C::CurrentSelectedWeapons);
}
void GameKeys::SetCurrentSelectedWeapons(const CurrentSelectedWeapons& CSW) {
    Store().SetString(C::CurrentSelectedWeapons, CSW.ToJson());
}
CurrentSelectedWeapons GameKeys::GetCurrentSelectedWeapons() {
    return CurrentSelectedWeapons::FromJson(Store().GetString(C::CurrentSelectedWeapons, ""));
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
int GameKeys::GetWeaponPrice(int index) {
    return Store().GetInt(C::Key(C::WeaponPrice, index), 10);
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
