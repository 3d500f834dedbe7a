#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/e2e/program_runner.h"

using testing_support::RunProgram;
using testing_support::TempDir;

namespace {

// The outbox lines of the three play events, as "<sdk> <event> <level>" in recorded order.
std::vector<std::string> PlayEvents(const std::string& outbox) {
    std::vector<std::string> out;
    std::istringstream lines(outbox);
    for (std::string line; std::getline(lines, line);) {
        const auto j = nlohmann::json::parse(line);
        const std::string sdk = j["sdk"], call = j["call"];
        const auto& a = j["args"];
        if (call == "LogAppEvent")
            out.push_back("social " + a[0].get<std::string>() + " " + a[2]["level"].dump());
        if (call == "ProgressionEvent")
            out.push_back("analytics " + a[0].get<std::string>() + " " + a[1].get<std::string>());
        if (call == "TrackEvent")
            out.push_back("attribution " + a[0]["token"].get<std::string>() + " " +
                          a[0]["partnerParameters"][0][1].get<std::string>());
        if (call == "LevelStart" || call == "LevelComplete" || call == "LevelFail")
            out.push_back("publisher " + call + " " + a[0].dump());
    }
    return out;
}

std::string WithoutTimes(const std::string& outbox) {
    std::ostringstream out;
    std::istringstream lines(outbox);
    for (std::string line; std::getline(lines, line);) {
        auto j = nlohmann::ordered_json::parse(line);
        j.erase("at");
        out << j.dump() << "\n";
    }
    return out.str();
}

TEST(AutoplayRun, PlaysTheFirstThreeLevelsInOrderAndReportsThem) {
    // A seed whose autoplay clears the first three levels without a game over (arrows that stop dead
    // in the third level's rampart make it a hard one for the driver), with three minutes to spare.
    TempDir data;
    const std::string args =
        "--headless --autoplay --seed 1 --seconds 180 --log-level warn --data-dir " + data.str();
    auto run = RunProgram(args);
    ASSERT_EQ(run.status, 0) << run.out;

    const auto store =
        nlohmann::json::parse(RunProgram("store dump --log-level off --data-dir " + data.str()).out);
    EXPECT_GE(store["Level"].get<int>(), 4);
    EXPECT_GE(store["Coins"].get<int>(), 15);
    EXPECT_EQ(store["LevelRepeatRate"], 0);

    const std::string outbox = RunProgram("outbox dump --log-level off --data-dir " + data.str()).out;
    const auto events = PlayEvents(outbox);
    std::vector<std::string> expected;
    for (int level = 1; level <= 3; ++level) {
        const std::string l = std::to_string(level);
        for (const char* e : {"level_start", "level_complete"}) {
            const bool start = std::string(e) == "level_start";
            expected.push_back(std::string("social ") + e + " " + l);
            expected.push_back(std::string("analytics ") + (start ? "start" : "complete") + "  Level_" + l);
            expected.push_back(std::string("attribution ") + e + " " + l);
            expected.push_back(std::string("publisher ") + (start ? "LevelStart" : "LevelComplete") + " " +
                               l);
        }
    }
    ASSERT_GE(events.size(), expected.size()) << outbox;
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + static_cast<long>(expected.size())),
              expected);

    // The second progression text carries the balance with the award: "Coin <n>level_name ".
    EXPECT_NE(outbox.find("level_name \""), std::string::npos);

    // The same seed gives the same outbox, call for call.
    TempDir again;
    ASSERT_EQ(
        RunProgram("--headless --autoplay --seed 1 --seconds 180 --log-level warn --data-dir " + again.str())
            .status,
        0);
    EXPECT_EQ(WithoutTimes(RunProgram("outbox dump --log-level off --data-dir " + again.str()).out),
              WithoutTimes(outbox));
}

}  // namespace
