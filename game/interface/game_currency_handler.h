#pragma once
// The coin and gem balances in memory: loaded when it wakes, changed by signed amounts with a floor
// of 0, written to the store only when asked, and shown in the heads-up coin text.
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/identity.h"

namespace game {

class GameKeys;

class GameCurrencyHandler : public engine::Component {
  public:
    static inline GameCurrencyHandler* instance = nullptr;
    int32_t Coins = 0;
    int32_t Gems = 0;
    engine::Ref<GameKeys> GK;

    void Wake() override;
    void FirstFrame() override;
    void OnDestroy() override;

    // Adds a signed amount (negative to spend) and keeps the balance at 0 or more; saves nothing.
    void AddToCoins(int amount);
    void AddToGems(int amount);
    // Writes the balance to the store; fails (writing nothing) when no store facade is set.
    void SaveCoins();
    void SaveGems();
    // Writes the coin balance into the heads-up coin text.
    void UpdateUI();
};

}  // namespace game
