// Whole runs through the program with what the tester's commands set up: the full loadout against
// enemies that shoot back and reinforcements, and an idle player who loses.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/e2e/program_runner.h"

using testing_support::RunProgram;
using testing_support::TempDir;

namespace {

struct PlayedRun {
    int status = -1;
    std::string out;
    nlohmann::json summary;
    std::string outbox;  // one JSON object a line, times taken out
    nlohmann::json store;
};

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

// One run on a fresh save: `setup` are `store set` arguments applied first, `args` the run's own.
PlayedRun Play(const std::vector<std::string>& setup, const std::string& args) {
    TempDir data;
    const std::string where = " --log-level warn --data-dir " + data.str();
    PlayedRun r;
    for (const std::string& s : setup) {
        const auto set = RunProgram("store set " + s + where);
        if (set.status != 0) {
            r.out = set.out;
            return r;
        }
    }
    const auto file = data.path() / "summary.json";
    const auto run = RunProgram(args + where + " --summary " + file.string());
    r.status = run.status;
    r.out = run.out;
    std::ifstream in(file);
    r.summary = nlohmann::json::parse(in, nullptr, false);
    // Wall-clock frame times are the machine's, not the run's: they differ between equal runs.
    if (r.summary.is_object()) {
        EXPECT_TRUE(r.summary.contains("frameTimes"));
        r.summary.erase("frameTimes");
    }
    r.outbox = WithoutTimes(RunProgram("outbox dump --log-level off --data-dir " + data.str()).out);
    r.store = nlohmann::json::parse(RunProgram("store dump --log-level off --data-dir " + data.str()).out);
    return r;
}

int Count(const nlohmann::json& totals, const char* group, const char* key) {
    return totals.contains(group) ? totals[group].value(key, 0) : 0;
}

TEST(FullArsenal, EveryWeaponFightsArchersSpearThrowersAndReinforcementsTheSameWayForASeed) {
    const std::vector<std::string> setup = {"WeaponLockStatus0 1", "WeaponLockStatus1 1",
                                            "WeaponLockStatus2 1", "WeaponLockStatus3 1",
                                            R"(CurrentSelectedWeapons '{"Weapons":[0,1,2,3]}')"};
    const std::string args = "--headless --autoplay --seed 11 --seconds 300";
    // The same run twice, side by side.
    auto second = std::async(std::launch::async, [&] { return Play(setup, args); });
    const PlayedRun first = Play(setup, args);
    const PlayedRun again = second.get();

    ASSERT_EQ(first.status, 0) << first.out;
    ASSERT_TRUE(first.summary.is_object()) << first.out;
    const nlohmann::json& totals = first.summary["totals"];
    EXPECT_GE(totals["results"].value("complete", 0), 3) << totals.dump(1);
    for (const char* weapon : {"Arrow", "Sword", "Nuke", "Grenade"})
        EXPECT_GT(Count(totals, "launches", weapon), 0) << weapon << " never launched: " << totals.dump(1);
    for (const char* kind : {"EnemyArcher", "EnemySpear"}) {
        EXPECT_GT(Count(totals, "created", kind), 0) << kind;
        EXPECT_GT(Count(totals, "killed", kind), 0) << kind;
    }
    int thrown = 0;
    const nlohmann::json projectiles = totals.value("enemyProjectiles", nlohmann::json::object());
    for (const auto& [kind, n] : projectiles.items()) thrown += n.get<int>();
    EXPECT_GT(thrown, 0) << totals.dump(1);
    EXPECT_GE(totals.value("hitsTaken", 0), 1);
    EXPECT_GT(totals.value("generatorCycles", 0), 0);
    // Scenery breaks, and each level's award holds the coins its "Destroy Everything" phase paid
    // for broken pieces on top of the 5 to 9 of every completed level.
    EXPECT_GT(totals.value("structuresDemolished", 0), 0);
    EXPECT_GT(totals.value("fragments", 0), totals.value("structuresDemolished", 0));
    EXPECT_GT(totals.value("demolitionCoins", 0), 0);
    for (const auto& a : first.summary["attempts"]) {
        if (a["result"] != "complete") continue;
        EXPECT_GE(a.value("coinsAwarded", 0), 5 + a.value("demolitionCoins", 0)) << a.dump();
    }
    EXPECT_GT(totals.value("splashes", 0), 0) << "nothing fell into the water";
    EXPECT_GT(totals.value("coinStonesCollected", 0), 0);

    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(again.summary, first.summary);
    EXPECT_EQ(again.outbox, first.outbox);
}

struct Report {
    std::string event;              // "level_start", "game_over" or "level_complete"
    std::string level;              // as the SDK got it
    std::optional<int> attemptNum;  // the game-analytics SDK gets none
};

// The play events one SDK received, in recorded order.
std::vector<Report> Reports(const std::string& outbox, const std::string& sdk) {
    static const std::map<std::string, std::string> kEvent = {
        {"start", "level_start"},      {"fail", "game_over"},      {"complete", "level_complete"},
        {"LevelStart", "level_start"}, {"LevelFail", "game_over"}, {"LevelComplete", "level_complete"}};
    std::vector<Report> out;
    std::istringstream lines(outbox);
    for (std::string line; std::getline(lines, line);) {
        const auto j = nlohmann::json::parse(line);
        if (j["sdk"] != sdk) continue;
        const std::string call = j["call"];
        const auto& a = j["args"];
        if (call == "LogAppEvent")
            out.push_back({a[0], a[2]["level"].dump(), a[2]["attemptNum"].get<int>()});
        else if (call == "ProgressionEvent")
            out.push_back(
                {kEvent.at(a[0]), a[1].get<std::string>().substr(std::string(" Level_").size()), {}});
        else if (call == "TrackEvent")
            out.push_back({a[0]["token"], a[0]["partnerParameters"][0][1],
                           std::stoi(a[0]["partnerParameters"][1][1].get<std::string>())});
        else if (kEvent.count(call))
            out.push_back({kEvent.at(call), a[0].dump(), a[1].get<int>()});
    }
    return out;
}

TEST(IdlePlayer, LosesAPlayAndRetriesIt) {
    const PlayedRun r = Play({}, "--headless --autoplay idle --seed 11 --seconds 180");
    ASSERT_EQ(r.status, 0) << r.out;
    int lost = 0;
    for (const auto& a : r.summary["attempts"]) lost += a["result"] == "game over";
    ASSERT_GE(lost, 1) << r.summary.dump(1);

    // Each SDK hears of the first loss with the level's attempt count (0 on a fresh save), and the
    // retry starts the same level with the count one higher.
    for (const char* sdk : {"social", "analytics", "attribution", "publisher"}) {
        SCOPED_TRACE(sdk);
        const std::vector<Report> reports = Reports(r.outbox, sdk);
        const auto over = std::find_if(reports.begin(), reports.end(),
                                       [](const Report& e) { return e.event == "game_over"; });
        ASSERT_NE(over, reports.end()) << r.outbox;
        ASSERT_NE(over + 1, reports.end()) << "no retry after the loss";
        const Report& retry = *(over + 1);
        EXPECT_EQ(retry.event, "level_start");
        EXPECT_EQ(retry.level, over->level);
        if (over->attemptNum) {
            EXPECT_EQ(*over->attemptNum, 0);
            EXPECT_EQ(retry.attemptNum, *over->attemptNum + 1);
        }
    }
    EXPECT_EQ(r.store.value("LevelRepeatRate", 0), lost) << "every loss of the level counts, none was won";
}

}  // namespace
