// The tester's commands through the program: setting a saved key by hand, and the run summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "tests/e2e/program_runner.h"

using testing_support::RunProgram;
using testing_support::TempDir;

namespace {

// Logging is off so that the output is the JSON dump alone. A status other than 0 is recorded
// without stopping, but output that is not JSON makes the parse throw and ends the test.
nlohmann::json Dump(const TempDir& data) {
    auto r = RunProgram("store dump --log-level off --data-dir " + data.str());
    EXPECT_EQ(r.status, 0) << r.out;
    return nlohmann::json::parse(r.out);
}

testing_support::ProgramResult Set(const TempDir& data, const std::string& key, const std::string& value) {
    // The single quotes let the shell pass JSON, with its spaces and double quotes, as one
    // argument. A value must therefore not hold a single quote itself.
    return RunProgram("store set " + key + " '" + value + "' --log-level warn --data-dir " + data.str());
}

nlohmann::json ReadJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    // With exceptions turned off, a missing or broken file gives a discarded value instead of a
    // throw, so callers check is_object() before reading fields.
    return nlohmann::json::parse(in, nullptr, false);
}

TEST(StoreSet, SetsCheckedValuesThatOutliveTheGamesFirstStart) {
    TempDir data;
    for (const char* w : {"WeaponLockStatus2", "WeaponLockStatus3"}) ASSERT_EQ(Set(data, w, "1").status, 0);
    ASSERT_EQ(Set(data, "Coins", "500").status, 0);
    ASSERT_EQ(Set(data, "CurrentSelectedWeapons", R"({ "Weapons": [0, 1, 2, 3] })").status, 0);
    ASSERT_EQ(Set(data, "LevelsRandomizationOrder", R"({"order":[2,0,1,3,4,5,6,7]})").status, 0);

    // The first start finds its first-run keys already written, so it keeps the values set here.
    auto run = RunProgram("--headless --frames 120 --log-level warn --data-dir " + data.str());
    ASSERT_EQ(run.status, 0) << run.out;
    const nlohmann::json store = Dump(data);
    EXPECT_EQ(store["Coins"], 500);
    EXPECT_EQ(store["WeaponLockStatus2"], 1);
    EXPECT_EQ(store["WeaponLockStatus3"], 1);
    // The test sets no price, so the 100 has to come from the program itself: keys set by hand do
    // not keep the other keys from being filled in.
    EXPECT_EQ(store["WeaponPrice3"], 100);
    // The value was typed with spaces and comes back compact, as a string: the command stores the
    // JSON it parsed, written out again, and not the text as given.
    EXPECT_EQ(store["CurrentSelectedWeapons"], R"({"Weapons":[0,1,2,3]})");
    EXPECT_EQ(store["LevelsRandomizationOrder"], R"({"order":[2,0,1,3,4,5,6,7]})");
}

TEST(StoreSet, ABadKeyOrValueExitsWithStatusTwoAndChangesNothing) {
    TempDir data;
    ASSERT_EQ(Set(data, "Coins", "40").status, 0);
    const nlohmann::json before = Dump(data);
    // Rows cover an unknown key, a weapon that does not exist, numbers that are not whole, a bare
    // array where an object is due, JSON that breaks off, entries out of range and a repeated
    // level.
    const std::pair<const char*, const char*> bad[] = {
        {"Diamonds", "3"},
        {"WeaponLockStatus9", "1"},
        {"Coins", "forty"},
        {"Coins", "4.5"},
        {"CurrentSelectedWeapons", R"({"Weapons":[0,7]})"},
        {"CurrentSelectedWeapons", "[0,1]"},
        {"CurrentSelectedWeapons", R"({"Weapons":[0,1)"},
        {"LevelsRandomizationOrder", R"({"order":[0,1,9]})"},  // the game has no tenth level
        {"LevelsRandomizationOrder", R"({"order":[0,0,1]})"},
    };
    for (const auto& [key, value] : bad) {
        SCOPED_TRACE(std::string(key) + " " + value);
        const auto r = Set(data, key, value);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        // rfind with position 0 can match only at the very start, so this asks whether the line
        // begins with the program's name.
        EXPECT_EQ(r.out.rfind("barrage: ", 0), 0u) << r.out;
    }
    // The whole store is compared, so a refused row may neither alter the 40 coins nor leave a new
    // key behind.
    EXPECT_EQ(Dump(data), before);

    // Refused before the store is opened: a folder that held nothing still holds nothing.
    TempDir empty;
    EXPECT_EQ(Set(empty, "Diamonds", "3").status, 2);
    EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

TEST(Summary, IsWrittenAtEveryEndOfARun) {
    TempDir data;
    const auto file = data.path() / "summary.json";
    const std::string common = " --log-level warn --data-dir " + data.str() + " --summary " + file.string();

    auto run = RunProgram("--headless --autoplay --seed 3 --frames 600" + common);
    ASSERT_EQ(run.status, 0) << run.out;
    nlohmann::json s = ReadJson(file);
    ASSERT_TRUE(s.is_object()) << run.out;
    EXPECT_EQ(s["run"]["frames"], 600);
    EXPECT_EQ(s["run"]["seed"], 3);
    ASSERT_GE(s["attempts"].size(), 1u);
    EXPECT_EQ(s["attempts"][0]["number"], 1);
    // The frame limit ends the run in the middle of the first attempt, which must still be listed.
    EXPECT_EQ(s["attempts"][0]["result"], "unfinished");
    EXPECT_GT(s["attempts"][0]["created"]["EnemyUnarmored"].get<int>(), 0);
    EXPECT_EQ(s["totals"]["attempts"], s["attempts"].size());

    // A screenshot run writes one too, whether or not a frame can be drawn here.
    std::filesystem::remove(file);
    RunProgram("--headless --screenshot " + (data.path() / "shot.png").string() + " --at-frame 30" + common);
    s = ReadJson(file);
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["run"]["frames"], 30);

    // One that cannot be written is refused before the first frame.
    const auto r =
        RunProgram("--headless --frames 10 --summary " + (data.path() / "no/such/dir.json").string());
    // The folders in that path are not created, so opening the file has to fail.
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("cannot write the summary"), std::string::npos) << r.out;
}

}  // namespace
