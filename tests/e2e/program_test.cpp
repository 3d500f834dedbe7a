#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/store/sqlite_store.h"
#include "tests/e2e/program_runner.h"

using testing_support::RunProgram;
using testing_support::TempDir;

namespace {

const nlohmann::json kFirstRunKeys =
    nlohmann::json::parse(R"({"GameVersion1": 1, "Coins": 0, "Gems": 0, "Level": 1,
    "WeaponLockStatus0": 1, "WeaponLockStatus1": 1, "WeaponPrice1": 5, "WeaponPrice2": 5, "WeaponPrice3": 100,
    "DontDestroyCheck": 0})");

// The first-run keys with their values; the level order and the loadout are the only other keys a
// start-up writes (each by its own owner, on first use).
void ExpectFirstRunStore(const nlohmann::json& dump) {
    for (auto it = kFirstRunKeys.begin(); it != kFirstRunKeys.end(); ++it)
        EXPECT_EQ(dump.value(it.key(), nlohmann::json()), it.value()) << it.key();
    for (auto it = dump.begin(); it != dump.end(); ++it)
        EXPECT_TRUE(kFirstRunKeys.contains(it.key()) || it.key() == "LevelsRandomizationOrder" ||
                    it.key() == "CurrentSelectedWeapons")
            << "unexpected key " << it.key();
}

nlohmann::json Dump(const TempDir& data) {
    auto r = RunProgram("store dump --data-dir " + data.str() + " --log-level off");
    EXPECT_EQ(r.status, 0) << r.out;
    return nlohmann::json::parse(r.out);
}

TEST(ProgramStartUp, LoadsGameplayAndWritesTheFirstRunKeysOnce) {
    TempDir data;
    auto r = RunProgram("--headless --frames 300 --data-dir " + data.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("scene 'Gameplay' loaded"), std::string::npos) << r.out;
    ExpectFirstRunStore(Dump(data));

    // A second run writes none of the first-run keys again: changed values stay changed.
    {
        auto store = engine::SqliteStore::Open(data.path() / "store.db");
        store->SetInt("Coins", 250);
        store->SetInt("WeaponPrice3", 7);
    }
    auto second = RunProgram("--headless --frames 300 --data-dir " + data.str());
    ASSERT_EQ(second.status, 0) << second.out;
    const nlohmann::json after = Dump(data);
    EXPECT_EQ(after["Coins"], 250);
    EXPECT_EQ(after["WeaponPrice3"], 7);
    EXPECT_EQ(after["GameVersion1"], 1);
}

TEST(ProgramStartUp, AGarbageStoreIsKeptAsideAndAFreshOneStarts) {
    TempDir data;
    std::ofstream(data.path() / "store.db") << std::string(4096, 'x') << "not a database";
    auto r = RunProgram("--headless --frames 120 --data-dir " + data.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("corrupt"), std::string::npos) << r.out;
    int aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(data.path()))
        if (e.path().filename().string().rfind("store.db.corrupt-", 0) == 0) {
            ++aside;
            std::ifstream in(e.path());
            std::string bytes((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(bytes, std::string(4096, 'x') + "not a database");
        }
    EXPECT_EQ(aside, 1);
    EXPECT_EQ(Dump(data)["Level"], 1);
}

TEST(ProgramStartUp, BadContentExitsWithStatusTwoNamingTheFile) {
    TempDir content;
    std::filesystem::create_directories(content.path() / "scenes");
    std::ofstream(content.path() / "project.json") << R"({"firstScene": "Start"})";
    std::ofstream(content.path() / "scenes" / "Start.json") << R"({"objects": [{"name": )";
    TempDir data;
    auto r = RunProgram("--headless --frames 10 --content " + content.str() + " --data-dir " + data.str());
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("Start.json"), std::string::npos) << r.out;
}

TEST(ProgramOptions, ErrorsAndUnsupportedOptionsExitWithStatusTwo) {
    TempDir data;
    for (const std::string args :
         {"--frames -3", "--no-such-option", "--log-level loud", "--scene ../x --headless"}) {
        auto r = RunProgram(args + " --data-dir " + data.str());
        EXPECT_EQ(r.status, 2) << args << ": " << r.out;
        EXPECT_NE(r.out.find("barrage:"), std::string::npos) << args;
    }
}

TEST(ProgramOptions, LevelPlaysThatLevelOfTheAuthoredOrder) {
    TempDir data;
    auto r = RunProgram("--headless --autoplay --level 2 --frames 150 --data-dir " + data.str());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string outbox = RunProgram("outbox dump --log-level off --data-dir " + data.str()).out;
    EXPECT_NE(outbox.find(R"("level_name":"Stone Village")"), std::string::npos) << outbox;
    EXPECT_EQ(outbox.find("Green Meadow"), std::string::npos);
}

TEST(ProgramCommands, StoreResetAndEmptyOutbox) {
    TempDir data;
    ASSERT_EQ(RunProgram("--headless --frames 60 --data-dir " + data.str()).status, 0);
    auto reset = RunProgram("store reset --data-dir " + data.str());
    EXPECT_EQ(reset.status, 0) << reset.out;
    EXPECT_EQ(Dump(data), nlohmann::json::object());

    TempDir fresh;
    auto outbox = RunProgram("outbox dump --data-dir " + fresh.str() + " --log-level off");
    EXPECT_EQ(outbox.status, 0);
    EXPECT_EQ(outbox.out, "");
}

}  // namespace
