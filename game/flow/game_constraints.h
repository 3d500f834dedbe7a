#pragma once
// Names of every key the game keeps in the persistent store. Three are families: the base name is
// followed directly by a number ("WeaponPrice" + 3 is "WeaponPrice3").
#include <string>

namespace game {

class GameConstraints {
  public:
    static constexpr const char* GameVersion = "GameVersion";
    static constexpr const char* Coins = "Coins";
    static constexpr const char* Gems = "Gems";
    static constexpr const char* Level = "Level";
    static constexpr const char* LevelsIndex = "LevelsIndex";
    static constexpr const char* LevelsRandomizationOrder = "LevelsRandomizationOrder";
    static constexpr const char* LevelRepeatRate = "LevelRepeatRate";
    static constexpr const char* CurrentSelectedWeapons = "CurrentSelectedWeapons";
    static constexpr const char* WeaponLockStatus = "WeaponLockStatus";
    static constexpr const char* WeaponPrice = "WeaponPrice";
    static constexpr const char* DontDestroyCheck = "DontDestroyCheck";
    static constexpr const char* FirstWeaponBuyTutorialCheck = "FirstWeaponBuyTutorialCheck";

    // A family key: the base name followed by the decimal digits of the number.
    static std::string Key(const char* base, int number) { return base + std::to_string(number); }
};

}  // namespace game
