#pragma once
// Access layer over the persistent store. Every operation reads or writes the store at once and
// holds no state, so any instance behaves the same.
#include "engine/core/component.h"
#include "game/flow/stored_records.h"

namespace engine {
class KeyValueStore;
}

namespace game {

class GameKeys : public engine::Component {
  public:
    static inline GameKeys* instance = nullptr;

    void Wake() override;
    void OnDestroy() override;

    // Writes the first-run keys unless "GameVersion1" exists.
    void Initialization();

    bool GameVersionHasKey(int veriosnnumber);
    void SetGameVerionKey(int veriosnnumber, int value);
    int GetGameVersionKey(int veriosnnumber);
    void SetCoins(int value);
    int GetCoins();
    void SetGems(int value);
    int GetGems();
    void SetLevelNumber(int value);
    int GetLevelNumber();
    void SetLevelNumberIndex(int value);
    int GetLevelNumberIndex();
    bool LevelRandomizationOrderHasKey();
    void SetLevelRandomizationOrder(const LevelRandomization& LR);
    // Throws when the stored text does not parse.
    LevelRandomization GetLevelRandomizationOrder();
    void SetLevelRepeatRate(int count);
    int GetLevelRepeatRate();
    bool HasKeyCurrentSelectedWeapons();
    void SetCurrentSelectedWeapons(const CurrentSelectedWeapons& CSW);
    // Throws when the stored text does not parse.
    CurrentSelectedWeapons GetCurrentSelectedWeapons();
    void SetWeaponLockStatus(int index, int value);
    int GetWeaponLockStatus(int index);
    void SetWeaponPrice(int index, int price);
    int GetWeaponPrice(int index);
    void SetDontDrestroyCheck(int value);
    int GetDontDrestroyCheck();
    void SetFirstWeaponBuyTutorialCheck(int value);
    int GetFirstWeaponBuyTutorialCheck();

  private:
    engine::KeyValueStore& Store() const;
};

}  // namespace game
