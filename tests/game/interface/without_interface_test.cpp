#include <gtest/gtest.h>

#include "game/interface/game_currency_handler.h"
#include "game/interface/ui_manager.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace {

// The interface only shows what the flow does: with the UIManager gone from the authored scene,
// the extra time still runs and the balances are still kept.
class WithoutInterfaceTest : public testing_support::GameplaySceneFixture {
  protected:
    void SetUp() override {
        OpenGameplay();
        engine.Destroy(Only<game::UIManager>().object());
        SetAsideTheLevelsEnemies();  // no late kills to restart the extra time
        RunFrames(1);
    }
};

TEST_F(WithoutInterfaceTest, ExtraTimeStillCountsDown) {
    ASSERT_EQ(game::UIManager::instance, nullptr);
    Keys().SetLevelNumber(3);
    game::LevelInfo& level = Level();
    level.totalkillcount = 1;
    Game().gamestate = State::GamePlay;
    level.AddKillCount(1);
    EXPECT_TRUE(level.ExtraTime);
    RunFrames(300);  // 5 s
    EXPECT_NEAR(level.extratimeleftForTests(), 5.0f, 0.05f);
}

TEST_F(WithoutInterfaceTest, CoinsAreAddedAndSavedWithNoCounterToShowThem) {
    ASSERT_EQ(game::UIManager::instance, nullptr);
    auto& currency = Only<game::GameCurrencyHandler>();
    const int before = Keys().GetCoins();
    currency.AddToCoins(7);
    currency.SaveCoins();
    EXPECT_NO_THROW(currency.UpdateUI());
    EXPECT_EQ(Keys().GetCoins(), before + 7);
}

}  // namespace
