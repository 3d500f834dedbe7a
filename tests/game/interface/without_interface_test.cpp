#include <gtest/gtest.h>

#include "game/interface/game_currency_handler.h"
#include "game/interface/ui_manager.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace {

using State = game::GameManager::GameState;

// The interface only shows what the flow does: with the UIManager gone, the extra time still runs
// and the balances are still kept.
class WithoutInterfaceTest : public testing_support::GameplaySceneFixture {
  protected:
    void SetUp() override {
        OpenGameplay();
        SetAsideTheLevelsEnemies();
        keys = &Keys();
        level = &Level();
        game = &Game();
        currency = &Only<game::GameCurrencyHandler>();
        engine.Destroy(Only<game::UIManager>().object());
        RunFrames(1);
    }

    game::GameKeys* keys = nullptr;
    game::LevelInfo* level = nullptr;
    game::GameManager* game = nullptr;
    game::GameCurrencyHandler* currency = nullptr;
};

TEST_F(WithoutInterfaceTest, ExtraTimeStillCountsDown) {
    ASSERT_EQ(game::UIManager::instance, nullptr);
    keys->SetLevelNumber(3);
    level->totalkillcount = 1;
    game->gamestate = State::GamePlay;
    level->AddKillCount(1);
    EXPECT_TRUE(level->ExtraTime);
    RunFrames(300);  // 5 s
    EXPECT_NEAR(level->extratimeleftForTests(), 5.0f, 0.05f);
}

TEST_F(WithoutInterfaceTest, CoinsAreAddedAndSavedWithNoCounterToShowThem) {
    ASSERT_EQ(game::UIManager::instance, nullptr);
    const int before = keys->GetCoins();
    currency->AddToCoins(7);
    currency->SaveCoins();
    EXPECT_NO_THROW(currency->UpdateUI());
    EXPECT_EQ(keys->GetCoins(), before + 7);
}

}  // namespace
