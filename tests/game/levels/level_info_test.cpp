/*
 * Checks how a level counts kills, enemies out and coins, and how it ends once the kill target is
 * met. Level one completes straight away, while later levels first run a ten second countdown that
 * a further kill restarts and that stands still out of play. The tests set the level number and a
 * small target on the already loaded first level, then add kills directly and step frames.
 */
#include <gtest/gtest.h>

#include "engine/ui/text.h"
#include "game/interface/ui_manager.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace {

// The first level of the authored scene, with its wave set aside so that only the test's kills count.
class LevelInfoTest : public testing_support::GameplaySceneFixture {
  protected:
    void SetUp() override {
        OpenGameplay();
        // Has to follow the opening of the scene. The level's totals still include the wave, which
        // is why StartPlay sets a target of its own.
        SetAsideTheLevelsEnemies();
        game = &Game();
        keys = &Keys();
        level = &Level();
        ui = &Only<game::UIManager>();
    }
    // Changes the stored number without loading another level, so the same level object follows
    // the rules for the number given.
    void StartPlay(int levelNumber, int target) {
        keys->SetLevelNumber(levelNumber);
        level->totalkillcount = target;
        game->gamestate = State::GamePlay;
    }

    game::GameManager* game = nullptr;
    game::GameKeys* keys = nullptr;
    game::LevelInfo* level = nullptr;
    game::UIManager* ui = nullptr;
};

TEST_F(LevelInfoTest, OnLevelOneTheKillThatMeetsTheTargetCompletesAtOnce) {
    StartPlay(1, 2);
    level->AddKillCount(1);
    RunFrames(2);
    EXPECT_EQ(game->gamestate, State::GamePlay);
    level->AddKillCount(1);
    RunFrames(2);
    EXPECT_EQ(game->gamestate, State::LevelComplete);
    EXPECT_FALSE(level->ExtraTime);
    // Passes if the text is hidden or says something else, since either means that the countdown
    // message is not on show.
    EXPECT_FALSE(ui->GamePlayInformationText->object().activeSelf() &&
                 ui->GamePlayInformationText->text == "Destroy Everything");
}

TEST_F(LevelInfoTest, LaterLevelsRunTenSecondsOfDestroyEverythingFirst) {
    // Both texts are hidden first, so finding them active afterwards proves that the kill showed
    // them.
    ui->GamePlayInformationText->object().SetActive(false);
    ui->GamePlayTimerText->object().SetActive(false);
    StartPlay(3, 1);
    level->AddKillCount(1);
    EXPECT_TRUE(level->ExtraTime);
    EXPECT_TRUE(ui->GamePlayInformationText->object().activeSelf());
    EXPECT_EQ(ui->GamePlayInformationText->text, "Destroy Everything");
    EXPECT_TRUE(ui->GamePlayTimerText->object().activeSelf());
    RunFrames(300);  // 5 s
    EXPECT_EQ(game->gamestate, State::GamePlay);
    EXPECT_EQ(ui->GamePlayTimerText->text, "00:05");
    level->AddKillCount(1);  // a further kill restarts the countdown
    EXPECT_FLOAT_EQ(level->extratimeleftForTests(), 10.0f);
    // 595 frames are about 9.92 s, just short of the restarted ten. The ten frames after them
    // bring it to about 10.08 s, so the level ends in between.
    RunFrames(595);
    EXPECT_EQ(game->gamestate, State::GamePlay);
    RunFrames(10);
    EXPECT_EQ(game->gamestate, State::LevelComplete);
    EXPECT_FALSE(level->ExtraTime);
}

TEST_F(LevelInfoTest, ActiveEnemiesNeverGoBelowZeroAndCoinsAccumulate) {
    level->AddCurrentActiveEnemy(2);
    // Takes away three more than are out, so plain subtraction would leave -3 and the count has to
    // stop at zero.
    level->AddCurrentActiveEnemy(-(level->Getcurrentactiveenemy() + 3));
    EXPECT_EQ(level->Getcurrentactiveenemy(), 0);
    ASSERT_EQ(level->EnemyCoinCount, 0);
    ASSERT_EQ(level->BrokenStuffCoinCount, 0);
    level->AddEnemyCoinCount(2, nullptr);
    level->AddEnemyCoinCount(1, nullptr);
    level->AddOtherStuffCoinCount(4, nullptr);
    EXPECT_EQ(level->EnemyCoinCount, 3);
    EXPECT_EQ(level->BrokenStuffCoinCount, 4);
}

TEST_F(LevelInfoTest, ExtraTimeOnlyCountsDownDuringPlay) {
    StartPlay(2, 1);
    level->AddKillCount(1);
    game->gamestate = State::GameOver;
    // 700 frames are about 11.7 s, more than the whole countdown, so any running down would show.
    RunFrames(700);
    EXPECT_FLOAT_EQ(level->extratimeleftForTests(), 10.0f);
    EXPECT_TRUE(level->ExtraTime);
}

}  // namespace
