/*
 * Checks what a run summary records while the authored game is played: enemies created and killed
 * by kind, the result, the time, the coins awarded and the generator cycles sent. The summary is
 * registered as an engine service before the scene opens, and each later load adds an attempt to
 * it. The tests play a level to an end or into its first generator cycle and compare the JSON with
 * the game's own counts.
 */
#include <gtest/gtest.h>

#include "game/analytics/run_summary.h"
#include "game/levels/custom_enemy_generator.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace {

// The authored game with a run summary kept, as `--summary FILE` keeps one: each level load is an
// attempt, and the play's ends, enemies, cycles and award are counted into it.
class LevelAttemptSummaryTest : public testing_support::GameplaySceneFixture {
  protected:
    void SetUp() override {
        // Must come before OpenGameplay, or the first level would load with no summary in place to
        // count it as attempt 0.
        summary = &engine.services().Set(std::make_shared<game::RunSummary>());
        OpenGameplay();
    }
    // Builds the JSON afresh at the current engine time, so each call is a snapshot that later
    // play does not change. An attempt that does not exist makes at() throw.
    nlohmann::json Attempt(size_t i) { return summary->ToJson(engine.time().now)["attempts"].at(i); }
    int TableEnemies() {
        int n = 0;
        for (const auto& entry : Level().EnemiesInformation) n += static_cast<int>(entry.Enemies.size());
        return n;
    }

    game::RunSummary* summary = nullptr;
};

TEST_F(LevelAttemptSummaryTest, ACompletedLevelCountsItsEnemiesKillsAndAward) {
    ASSERT_EQ(summary->attempts().size(), 1u);
    EXPECT_EQ(Attempt(0)["level"], Level().LevelName);
    EXPECT_EQ(Attempt(0)["number"], 1);
    EXPECT_EQ(Attempt(0)["result"], "unfinished");
    EXPECT_EQ(Attempt(0)["created"]["EnemyUnarmored"], TableEnemies());
    // The key is absent until a first kill, not present with a zero.
    EXPECT_FALSE(Attempt(0).contains("killed"));

    TapToStart();
    KillEveryEnemy();
    ASSERT_TRUE(RunUntil([&] { return Game().IsLevelCompleteState(); }, 1.0));
    // Taken once the level is complete, so that the result, kills and award come from the same
    // moment.
    const nlohmann::json a = Attempt(0);
    EXPECT_EQ(a["result"], "complete");
    EXPECT_EQ(a["killed"]["EnemyUnarmored"], TableEnemies());
    EXPECT_EQ(a["coinsAwarded"], Game().pretotalcoinsForTests());
    EXPECT_GE(a["coinsAwarded"].get<int>(), 5);
}

TEST_F(LevelAttemptSummaryTest, AGameOverEndsTheAttemptAndRetryBeginsTheNext) {
    TapToStart();
    Game().GameOver(0);
    RunFrames(2);
    EXPECT_EQ(Attempt(0)["result"], "game over");
    // Copied out as a number before more time passes, for comparison with the same field two
    // seconds later.
    const double ended = Attempt(0)["seconds"];
    RunFor(2.0);
    EXPECT_DOUBLE_EQ(Attempt(0)["seconds"].get<double>(), ended) << "an ended attempt stops its clock";
    Retry();
    ASSERT_EQ(summary->attempts().size(), 2u);
    EXPECT_EQ(Attempt(1)["level"], Attempt(0)["level"]);
    EXPECT_EQ(Attempt(1)["result"], "unfinished");
    EXPECT_FALSE(Attempt(1).contains("killed"));
}

TEST_F(LevelAttemptSummaryTest, ALevelWithGeneratorsCountsTheirEnemiesAndEachCycleSent) {
    Keys().SetLevelNumber(2);
    Keys().SetLevelNumberIndex(2);
    Retry();
    // Opening the scene made attempt 0 and the retry made attempt 1, which is the one for the
    // second level.
    const nlohmann::json a = Attempt(1);
    EXPECT_EQ(a["number"], 2);
    int created = 0;
    // Generators may add several kinds, so the counts are summed over the kinds before they are
    // compared.
    for (const auto& [kind, n] : a["created"].items()) created += n.get<int>();
    int generated = 0;
    for (const game::CustomEnemyGenerator* g : Game().EnemyGenerator) generated += g->myTotalEnemiesCount();
    ASSERT_GT(generated, 0);
    EXPECT_EQ(created, TableEnemies() + generated);
    EXPECT_EQ(created, Level().totalkillcount);

    // Removes the table's enemies so that no early kill sends a cycle ahead of the timer, which
    // keeps the expected count at exactly one.
    SetAsideTheLevelsEnemies();
    TapToStart();
    game::CustomEnemyGenerator& first = *Game().EnemyGenerator.front();
    ASSERT_TRUE(RunUntil([&] { return first.cyclesSent() == 1; }, 6.1));
    EXPECT_EQ(Attempt(1)["generatorCycles"], 1);
}

}  // namespace
