// A player who leaves the title screen up for a minute and then plays.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/e2e/program_runner.h"

using testing_support::RunProgram;
using testing_support::TempDir;

namespace {

struct PlayEvent {
    std::string call;  // LevelStart or LevelComplete
    int level = 0;
    double at = 0;  // game time
};

// The publisher's level reports, in order.
std::vector<PlayEvent> LevelReports(const std::string& outbox) {
    std::vector<PlayEvent> out;
    std::istringstream lines(outbox);
    for (std::string line; std::getline(lines, line);) {
        const auto j = nlohmann::json::parse(line);
        const std::string call = j["call"];
        if (j["sdk"] == "publisher" && (call == "LevelStart" || call == "LevelComplete"))
            out.push_back({call, j["args"][0].get<int>(), j["at"].get<double>()});
    }
    return out;
}

TEST(TitleWait, AMinuteOnTheTitleThenTheFirstLevelPlaysAndEndsByKills) {
    TempDir data;
    auto run = RunProgram(
        "--headless --autoplay-after 60 --seed 7 --seconds 130 --log-level warn --data-dir " + data.str());
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string outbox = RunProgram("outbox dump --log-level off --data-dir " + data.str()).out;
    const auto reports = LevelReports(outbox);
    ASSERT_GE(reports.size(), 2u) << outbox;
    EXPECT_EQ(reports[0].call, "LevelStart");
    EXPECT_EQ(reports[0].level, 1);
    EXPECT_GE(reports[0].at, 60.0) << "nothing tapped before the driver started";
    EXPECT_EQ(reports[1].call, "LevelComplete");
    EXPECT_EQ(reports[1].level, 1);
    // The level's enemies were all there to be beaten: it took play to end it.
    EXPECT_GT(reports[1].at - reports[0].at, 1.0);
    EXPECT_EQ(outbox.find("ErrorEvent"), std::string::npos) << outbox;

    const auto store =
        nlohmann::json::parse(RunProgram("store dump --log-level off --data-dir " + data.str()).out);
    EXPECT_GE(store["Level"].get<int>(), 2);
}

}  // namespace
