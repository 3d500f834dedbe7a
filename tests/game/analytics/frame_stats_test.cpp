/*
 * Checks how frame timings are turned into percentiles per share of the frame, and that a run
 * summary carries the result. Add takes seconds for the physics, the whole frame including
 * physics, and the drawing; ToJson reports milliseconds. The game share is the frame less its
 * physics, and the total is the frame plus its drawing.
 */
#include "game/analytics/frame_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/analytics/run_summary.h"

namespace {

// 100 frames whose physics took 1..100 ms (shuffled), the rest of the frame twice that, drawing
// a constant 3 ms: the nearest-rank percentiles are the samples themselves.
TEST(FrameStats, PercentilesOfEachShareAreNearestRankInMilliseconds) {
    game::FrameStats stats;
    for (int i = 0; i < 100; ++i) {
        // 37 and 100 share no factor, so the products visit each remainder once: i = 0 gives 1 ms,
        // i = 1 gives 38 ms, i = 3 gives 12 ms.
        const double ms = ((i * 37) % 100 + 1) / 1000.0;  // every value of 1..100 once
        stats.Add(ms, 3 * ms, 0.003);
    }
    const nlohmann::json j = stats.ToJson();
    EXPECT_EQ(j["frames"], 100);
    struct Case {
        const char* share;
        const char* at;
        double ms;
    } cases[] = {
        {"physics", "p50", 50}, {"physics", "p95", 95}, {"physics", "p99", 99}, {"physics", "max", 100},
        {"game", "p50", 100},   {"game", "p95", 190},   {"game", "max", 200},   {"drawing", "p99", 3},
        {"total", "p50", 153},  {"total", "max", 303},
    };
    // For the total at p50 the physics is 50 ms, the frame 150 ms and the drawing 3 ms, which
    // makes 153.
    for (const Case& c : cases)
        EXPECT_NEAR(j[c.share][c.at].get<double>(), c.ms, 1e-3) << c.share << " " << c.at;
}

TEST(FrameStats, BadOrMissingSamplesReadAsZero) {
    game::FrameStats empty(0);
    EXPECT_EQ(empty.ToJson()["physics"]["max"], 0.0);

    game::FrameStats stats;
    stats.Add(std::numeric_limits<double>::quiet_NaN(), -1.0, std::numeric_limits<double>::infinity());
    stats.Add(0.002, 0.001, 0.0);  // a frame shorter than its physics: no negative game share
    const nlohmann::json j = stats.ToJson();
    for (const char* share : {"physics", "game", "drawing", "total"})
        EXPECT_TRUE(std::isfinite(j[share]["max"].get<double>())) << share;
    EXPECT_EQ(j["game"]["max"], 0.0);
    // The 2 ms of the second frame remain the maximum, so the NaN before it did not spoil the
    // ordering.
    EXPECT_NEAR(j["physics"]["max"].get<double>(), 2.0, 1e-6);
}

TEST(FrameStats, TheRunSummaryCarriesThemOnceAFrameWasTimed) {
    game::RunSummary summary;
    EXPECT_FALSE(summary.ToJson(0.0).contains("frameTimes"));
    summary.frameTimes().Add(0.004, 0.010, 0.005);
    const nlohmann::json j = summary.ToJson(1.0);
    ASSERT_TRUE(j.contains("frameTimes")) << j.dump();
    // With a single sample any percentile is that sample: 10 - 4 = 6 ms of game, and below 10 + 5
    // = 15 ms in total.
    EXPECT_NEAR(j["frameTimes"]["game"]["p50"].get<double>(), 6.0, 1e-4);
    EXPECT_NEAR(j["frameTimes"]["total"]["p99"].get<double>(), 15.0, 1e-4);
}

}  // namespace
