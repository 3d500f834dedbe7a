#include <gtest/gtest.h>

#include "tests/game/play_fixture.h"

namespace {

using State = game::GameManager::GameState;

class LevelInfoTest : public testing_support::PlayFixture {
  protected:
    void StartPlay(int levelNumber, int target) {
        keys->SetLevelNumber(levelNumber);
        level->totalkillcount = target;
        game->gamestate = State::GamePlay;
    }
};

TEST_F(LevelInfoTest, OnLevelOneTheKillThatMeetsTheTargetCompletesAtOnce) {
    StartPlay(1, 2);
    level->AddKillCount(1);
    Run(2);
    EXPECT_EQ(game->gamestate, State::GamePlay);
    level->AddKillCount(1);
    Run(2);
    EXPECT_EQ(game->gamestate, State::LevelComplete);
    EXPECT_FALSE(level->ExtraTime);
    EXPECT_FALSE(ui->GamePlayInformationText->object().activeSelf() &&
                 ui->GamePlayInformationText->text == "Destroy Everything");
}

TEST_F(LevelInfoTest, LaterLevelsRunTenSecondsOfDestroyEverythingFirst) {
    ui->GamePlayInformationText->object().SetActive(false);
    ui->GamePlayTimerText->object().SetActive(false);
    StartPlay(3, 1);
    level->AddKillCount(1);
    EXPECT_TRUE(level->ExtraTime);
    EXPECT_TRUE(ui->GamePlayInformationText->object().activeSelf());
    EXPECT_EQ(ui->GamePlayInformationText->text, "Destroy Everything");
    EXPECT_TRUE(ui->GamePlayTimerText->object().activeSelf());
    Run(300);  // 5 s
    EXPECT_EQ(game->gamestate, State::GamePlay);
    EXPECT_EQ(ui->GamePlayTimerText->text, "00:05");
    level->AddKillCount(1);  // a further kill restarts the countdown
    EXPECT_FLOAT_EQ(level->extratimeleftForTests(), 10.0f);
    Run(595);
    EXPECT_EQ(game->gamestate, State::GamePlay);
    Run(10);
    EXPECT_EQ(game->gamestate, State::LevelComplete);
    EXPECT_FALSE(level->ExtraTime);
}

TEST_F(LevelInfoTest, ActiveEnemiesNeverGoBelowZeroAndCoinsAccumulate) {
    level->AddCurrentActiveEnemy(2);
    level->AddCurrentActiveEnemy(-5);
    EXPECT_EQ(level->Getcurrentactiveenemy(), 0);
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
    Run(700);
    EXPECT_FLOAT_EQ(level->extratimeleftForTests(), 10.0f);
    EXPECT_TRUE(level->ExtraTime);
}

}  // namespace
