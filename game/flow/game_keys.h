#pragma once
// Access layer over the persistent store. Every operation reads or writes the store at once, so any
// instance behaves the same. Every number read is checked against what the game can use: a stored
// value out of range (a negative level or price, a coin balance below 0) reads as the key's
// default, with one warning per key for this instance.
#include <functional>
#include <set>
#include <string>

#include "engine/core/component.h"
#include "game/flow/stored_records.h"

namespace engine {
class KeyValueStore;
}

namespace game {

class GameKeys : public engine::Component {
  public:
    static inline GameKeys* instance = nullptr;
    // How often writes that could not be made (a full disk) are tried again, in real seconds.
    static constexpr float kRetrySeconds = 1.0f;

    void Wake() override;
    void Frame() override;
    void OnDestroy() override;

    // Writes the first-run keys unless "GameVersion1" exists (of whatever kind: a value that is
    // there but cannot be read is damage, not a first run).
    void Initialization();
    // The writes of one step of the game (Next's advance, a purchase, an award and its report):
    // made inside body, they land in the store in one transaction.
    void SaveTogether(const std::function<void()>& body);
    // Whether progress is held in memory because the store cannot be written.
    bool HasUnsavedProgress() const;

    bool GameVersionHasKey(int veriosnnumber);
    void SetGameVerionKey(int veriosnnumber, int value);
    int GetGameVersionKey(int veriosnnumber);
    void SetCoins(int value);
    // 0 or more.
    int GetCoins();
    void SetGems(int value);
    // 0 or more.
    int GetGems();
    void SetLevelNumber(int value);
    // 1 or more.
    int GetLevelNumber();
    void SetLevelNumberIndex(int value);
    // 1 or more.
    int GetLevelNumberIndex();
    bool LevelRandomizationOrderHasKey();
    void SetLevelRandomizationOrder(const LevelRandomization& LR);
    // Throws when the stored text does not parse.
    LevelRandomization GetLevelRandomizationOrder();
    void SetLevelRepeatRate(int count);
    // 0 or more.
    int GetLevelRepeatRate();
    bool HasKeyCurrentSelectedWeapons();
    void SetCurrentSelectedWeapons(const CurrentSelectedWeapons& CSW);
    // Entries that name no weapon are left out. Throws when the stored text does not parse, or when
    // it names weapons and none of them is one the game has.
    CurrentSelectedWeapons GetCurrentSelectedWeapons();
    void SetWeaponLockStatus(int index, int value);
    int GetWeaponLockStatus(int index);
    void SetWeaponPrice(int index, int price);
    // 0 or more.
    int GetWeaponPrice(int index);
    void SetDontDrestroyCheck(int value);
    int GetDontDrestroyCheck();
    void SetFirstWeaponBuyTutorialCheck(int value);
    int GetFirstWeaponBuyTutorialCheck();

  private:
    engine::KeyValueStore& Store() const;
    // The stored int under key when it is at least `least`, else the fallback (with one warning).
    int AtLeast(const std::string& key, int least, int fallback);
    void WarnOnce(const std::string& key, const std::string& what);

    std::set<std::string> warned_;
    float sinceRetry_ = 0.0f;
};

}  // namespace game
