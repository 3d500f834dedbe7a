#include "game/interface/game_currency_handler.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "engine/core/type_registry.h"
#include "engine/ui/text.h"
#include "game/flow/game_keys.h"
#include "game/interface/ui_manager.h"

namespace game {
namespace {
const engine::Registration<GameCurrencyHandler> kRegistration("GameCurrencyHandler", [](auto& t) {
    t.Field("GK", &GameCurrencyHandler::GK);
});

int32_t AddClamped(int32_t balance, int amount) {
    const int64_t sum = static_cast<int64_t>(balance) + amount;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max()));
}

GameKeys& Keys(const engine::Ref<GameKeys>& gk) {
    // Without the facade the balances were never loaded: saving them would overwrite the real ones.
    if (!gk) throw std::runtime_error("GameCurrencyHandler has no GK set: balances not saved");
    return *gk;
}
}  // namespace

void GameCurrencyHandler::Wake() {
    instance = this;
    if (GameKeys* keys = GK.Get()) {
        Coins = keys->GetCoins();
        Gems = keys->GetGems();
    }
}

void GameCurrencyHandler::FirstFrame() {
    UpdateUI();
}

void GameCurrencyHandler::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void GameCurrencyHandler::AddToCoins(int amount) {
    Coins = AddClamped(Coins, amount);
}
void GameCurrencyHandler::AddToGems(int amount) {
    Gems = AddClamped(Gems, amount);
}
void GameCurrencyHandler::SaveCoins() {
    Keys(GK).SetCoins(Coins);
}
void GameCurrencyHandler::SaveGems() {
    Keys(GK).SetGems(Gems);
}

void GameCurrencyHandler::UpdateUI() {
    // The counter is only a display: the balances work without an interface in the scene.
    if (UIManager* ui = UIManager::instance) ui->CoinText->text = std::to_string(Coins);
}

}  // namespace game
