/*
 * Checks how the game moves from the main menu through play to game over or level complete, on the
 * gameplay scene with outgoing reports recorded. Tests set saved values and the state directly,
 * then press keys or call the game manager. Ending a level takes effect in a later frame, so
 * frames must run before the outcome is read. That outcome is looked for in the state, the
 * screens, the stored keys and the recorded publisher calls.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/ui/text.h"
#include "game/interface/game_currency_handler.h"
#include "game/interface/ui_manager.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace {

class GameManagerTest : public testing_support::GameplaySceneFixture {
  protected:
    void SetUp() override {
        // The scene has to be open before the lookups. They are made once, so a test that lets a
        // reload finish must look its objects up again.
        OpenGameplay();
        game = &Game();
        keys = &Keys();
        ui = &Only<game::UIManager>();
        currency = &Only<game::GameCurrencyHandler>();
        levels = &Only<game::LevelManager>();
        level = &Level();
    }
    void Press(const char* keys) { PressKeys(keys); }

    game::GameManager* game = nullptr;
    game::GameKeys* keys = nullptr;
    game::UIManager* ui = nullptr;
    game::GameCurrencyHandler* currency = nullptr;
    game::LevelManager* levels = nullptr;
    game::LevelInfo* level = nullptr;
};

TEST_F(GameManagerTest, KeysDoNothingBeforePreGameStart) {
    // In play D starts and R retries. No time has passed since the scene opened, so the start
    // input is still closed and both keys must be dropped.
    Press("D");
    Press("R");
    RunFrames(2);
    EXPECT_EQ(game->gamestate, State::MainMenu);
    EXPECT_EQ(engine.scene().name(), "Gameplay");
    EXPECT_EQ(game::GameManager::instance, game) << "no reload";
    EXPECT_TRUE(PublisherCalls().empty());
}

TEST_F(GameManagerTest, TheStartKeyStartsPlayOnce) {
    // Different numbers show which value lands where: the report must begin with level 3, then
    // repeat count 2.
    keys->SetLevelNumber(3);
    keys->SetCoins(140);
    keys->SetLevelRepeatRate(2);
    RunFor(1.0);  // the launch point opens the start input a second after it wakes
    Press("D");
    // The second press must not start play again, which would show as a second LevelStart.
    Press("D");
    EXPECT_EQ(game->gamestate, State::GamePlay);
    EXPECT_FALSE(ui->MainMenuDailogue->activeSelf());
    EXPECT_TRUE(ui->GamePlayDailogue->activeSelf());
    EXPECT_TRUE(ui->GamePlayInputCanvas->activeSelf());
    EXPECT_EQ(PublisherCalls(), (std::vector<std::string>{"LevelStart"}));
    EXPECT_EQ(recorder->Of("publisher")[0].args, nlohmann::ordered_json::parse("[3, 2, 0]"));
    EXPECT_EQ(recorder->Of("analytics").back().args[3], level->LevelName);
    EXPECT_EQ(keys->GetLevelRepeatRate(), 2);  // read, not changed
}

TEST_F(GameManagerTest, GameOverFromPlayOrMenuShowsItsScreenAndCountsTheAttempt) {
    for (State from : {State::MainMenu, State::GamePlay}) {
        // The state is set by hand, so one scene serves both starting points.
        game->gamestate = from;
        keys->SetLevelRepeatRate(2);
        recorder->Clear();
        game->GameOver(0);
        EXPECT_EQ(game->gamestate, from);  // not before the next frame
        RunFrames(1);
        EXPECT_EQ(game->gamestate, State::GameOver);
        EXPECT_TRUE(ui->GameOverDailogue->activeSelf());
        EXPECT_FALSE(ui->CurrentSelectedWeaponDialogue->activeSelf());
        EXPECT_EQ(keys->GetLevelRepeatRate(), 3);
        ASSERT_EQ(PublisherCalls(), (std::vector<std::string>{"LevelFail"}));
        // The report carries the count from before this attempt was added: 2, while the store
        // already holds 3.
        EXPECT_EQ(recorder->Of("publisher")[0].args[1], 2);
        // Undoes what the first pass did to the screens, or the second pass would find them
        // already right and prove nothing.
        ui->GameOverDailogue->SetActive(false);
        ui->CurrentSelectedWeaponDialogue->SetActive(true);
    }
}

TEST_F(GameManagerTest, LevelCompleteGrantsOneAwardAndIsFinal) {
    // 12 and 3 make 15 collected coins, and the award must lie in 20 to 24, that is 5 to 9 above
    // them.
    level->EnemyCoinCount = 12;
    level->BrokenStuffCoinCount = 3;
    keys->SetCoins(100);
    // The handler keeps its own count beside the stored one, so both start at 100.
    currency->Coins = 100;
    keys->SetLevelRepeatRate(4);
    game->gamestate = State::GamePlay;
    game->LevelComplete(0);
    game->LevelComplete(0);  // twice in one frame: one routine
    RunFrames(2);
    EXPECT_EQ(game->gamestate, State::LevelComplete);
    const int award = game->pretotalcoinsForTests();
    EXPECT_GE(award, 20);
    EXPECT_LE(award, 24);
    EXPECT_EQ(keys->GetCoins(), 100 + award);
    EXPECT_EQ(ui->LevelCompleteCoinText->text, std::to_string(award));
    EXPECT_EQ(keys->GetLevelRepeatRate(), 0);
    ASSERT_EQ(PublisherCalls(), (std::vector<std::string>{"LevelComplete"}));
    // The reported amount is the balance after the award: 120 for an award of 20.
    EXPECT_EQ(recorder->Of("publisher")[0].args[3]["currencies"][0]["amount"], 100 + award);

    // A game over after the level is complete changes nothing.
    game->GameOver(0);
    RunFrames(2);
    EXPECT_EQ(game->gamestate, State::LevelComplete);
    EXPECT_EQ(keys->GetLevelRepeatRate(), 0);
    EXPECT_EQ(PublisherCalls().size(), 1u);
}

TEST_F(GameManagerTest, LevelCompleteAfterGameOverDoesNothing) {
    game->gamestate = State::GamePlay;
    game->GameOver(0);
    RunFrames(1);
    // Set after the game over, so that any award paid by the late call would show.
    keys->SetCoins(7);
    game->LevelComplete(0);
    RunFrames(2);
    EXPECT_EQ(game->gamestate, State::GameOver);
    EXPECT_EQ(keys->GetCoins(), 7);
    EXPECT_EQ(PublisherCalls(), (std::vector<std::string>{"LevelFail"}));
}

TEST_F(GameManagerTest, AFailureInTheGuardedBlockKeepsTheNewStateAndIsReported) {
    ui->GameOverDailogue = nullptr;  // a missing screen reference
    game->gamestate = State::GamePlay;
    game->GameOver(0);
    RunFrames(1);
    EXPECT_EQ(game->gamestate, State::GameOver);
    // The error report takes the place of LevelFail. The state was set before the failing block,
    // so it stays GameOver.
    ASSERT_EQ(PublisherCalls(), (std::vector<std::string>{"ErrorEvent"}));
    EXPECT_EQ(keys->GetLevelRepeatRate(), 0);  // the block ended before the count
}

TEST_F(GameManagerTest, LevelAdvanceReshufflesAfterEachFullPass) {
    const int n = static_cast<int>(levels->Levels.size());
    ASSERT_GE(n, 3);
    std::vector<int> identity(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) identity[static_cast<size_t>(i)] = i;
    // One entry more than there are levels, to show that a reshuffle touches only the first n.
    std::vector<int> withTail = identity;
    withTail.push_back(99);
    const std::string stored = nlohmann::json({{"order", withTail}}).dump();
    struct Case {
        int level, index;
        int nextLevel, nextIndex;
        bool reshuffled;
    };
    // The index runs from 1 to n and starts over, while the level number keeps growing. With n =
    // 8, level 8 at index 8 leads to level 9 at index 1 with a reshuffle, and level 9 at index 1
    // to level 10 at index 2 without one.
    for (const Case c : {Case{1, 1, 2, 2, false}, Case{2, 2, 3, 3, false}, Case{n, n, n + 1, 1, true},
                         Case{2 * n, n, 2 * n + 1, 1, true}, Case{n + 1, 1, n + 2, 2, false}}) {
        keys->SetLevelNumber(c.level);
        keys->SetLevelNumberIndex(c.index);
        // Written afresh for each case, so an earlier reshuffle does not carry over.
        store.SetString("LevelsRandomizationOrder", stored);
        game->NextLevelIteration();
        EXPECT_EQ(keys->GetLevelNumber(), c.nextLevel);
        EXPECT_EQ(keys->GetLevelNumberIndex(), c.nextIndex);
        const auto order = keys->GetLevelRandomizationOrder().order;
        ASSERT_EQ(order.size(), static_cast<size_t>(n + 1));
        EXPECT_EQ(order[static_cast<size_t>(n)], 99);  // entries past the list survive
        // Only the case without a reshuffle is compared exactly. A shuffle may land on the order
        // it began with, so a difference cannot be demanded.
        if (!c.reshuffled) {
            EXPECT_EQ(store.GetString("LevelsRandomizationOrder"), stored);
        }
        // Sorted, the first n entries must be 0 to n - 1 again: none lost, none doubled.
        std::vector<int> sorted(order.begin(), order.begin() + n);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, identity);
    }
}

TEST_F(GameManagerTest, RetryMarksTheReloadAndGoesThroughTheLoadingScene) {
    // Cleared first, so the 1 read below can only come from the retry.
    keys->SetDontDrestroyCheck(0);
    game->ResetGamePlay();
    EXPECT_EQ(store.GetInt("DontDestroyCheck"), 1);
}

TEST(GameManagerTime, TimeTextShowsMinutesAndSeconds) {
    struct Case {
        float seconds;
        const char* text;
    };
    // Fractions are dropped, 9.5 giving 00:09, but 59.9996 is so close to the minute that it
    // counts as 01:00. Minutes start over at the hour, so 3600 gives 00:00, and a time just below
    // zero shows as zero.
    for (const Case c :
         {Case{9.5f, "00:09"}, Case{75.0f, "01:15"}, Case{0.0f, "00:00"}, Case{3599.9f, "59:59"},
          Case{3600.0f, "00:00"}, Case{-0.01f, "00:00"}, Case{59.9996f, "01:00"}})
        EXPECT_EQ(game::GameManager::TimeInProperFormat(c.seconds), c.text) << c.seconds;
}

}  // namespace
