/*
 * Checks how a run's counters are filed by attempt and summed over the run. The caller passes in
 * the clock as seconds, so durations are exact differences and no test waits. A count goes to the
 * attempt that is open when it is added, or to a separate "outside" group before the first one,
 * and in both cases to the totals.
 */
#include "game/analytics/run_summary.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"

namespace {

TEST(RunSummary, CountsGoToTheRunningAttemptAndSumInTotals) {
    game::RunSummary s;
    s.BeginAttempt("Meadow", 1, 0.0);
    s.Add("launches", "Arrow", 120);
    // Without a key and an amount the counter is a plain number that grows by one.
    s.Add("hitsTaken");
    s.EndAttempt("game over", 30.0);
    s.EndAttempt("complete", 31.0);  // ignored: the attempt already ended
    // The same level name and number still open a new entry instead of resuming the ended one.
    s.BeginAttempt("Meadow", 1, 32.0);
    s.Add("launches", "Arrow", 5);
    s.Add("launches", "Grenade", 2);
    const nlohmann::json j = s.ToJson(42.0);

    ASSERT_EQ(j["attempts"].size(), 2u);
    EXPECT_EQ(j["attempts"][0]["result"], "game over");
    EXPECT_DOUBLE_EQ(j["attempts"][0]["seconds"].get<double>(), 30.0);
    EXPECT_EQ(j["attempts"][0]["hitsTaken"], 1);
    EXPECT_EQ(j["attempts"][1]["result"], "unfinished");
    // An open attempt is measured up to the time given to ToJson: 42 - 32 = 10 seconds.
    EXPECT_DOUBLE_EQ(j["attempts"][1]["seconds"].get<double>(), 10.0);
    // 120 from the first attempt plus 5 from the second.
    EXPECT_EQ(j["totals"]["launches"]["Arrow"], 125);
    EXPECT_EQ(j["totals"]["launches"]["Grenade"], 2);
    EXPECT_EQ(j["totals"]["results"]["game over"], 1);
    EXPECT_FALSE(j.contains("outside"));
}

TEST(RunSummary, CountsBeforeTheFirstAttemptAreKeptApart) {
    game::RunSummary s;
    s.Add("purchases", "Nuke");
    s.BeginAttempt("Harbour", 2, 1.0);
    const nlohmann::json j = s.ToJson(2.0);
    EXPECT_EQ(j["outside"]["purchases"]["Nuke"], 1);
    EXPECT_EQ(j["totals"]["purchases"]["Nuke"], 1);
    EXPECT_FALSE(j["attempts"][0].contains("purchases"));
}

TEST(RunSummary, CountingWithoutASummaryDoesNothing) {
    engine::Engine e;
    game::CountInRun(e, "launches", "Arrow");  // no service: must not throw
    // Set hands back the stored summary, so the counts made through the engine below can be read
    // from s.
    auto& s = e.services().Set(std::make_shared<game::RunSummary>());
    s.BeginAttempt("Meadow", 1, 0.0);
    game::CountInRun(e, "launches", "Arrow", 3);
    game::CountInRun(e, "hitsTaken");
    EXPECT_EQ(s.ToJson(0.0)["attempts"][0]["launches"]["Arrow"], 3);
    EXPECT_EQ(s.ToJson(0.0)["attempts"][0]["hitsTaken"], 1);
}

}  // namespace
