/*
 * Runs the built program as a child process and checks what a user can observe of its command
 * line: exit status, printed text and the files left in the data folder. The tests cover start-up
 * on a fresh, used or corrupt store, the refusal of bad options and content, and the dump and
 * reset commands. Each test works in temporary folders of its own, so no state passes between
 * tests. Several runs within a test may share a data folder on purpose, where the later run has to
 * see what the earlier one saved.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>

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
    // A key absent from the dump reads as null, which equals none of the expected values, so this
    // pass catches both missing and wrong keys. The second pass catches extra ones.
    for (auto it = kFirstRunKeys.begin(); it != kFirstRunKeys.end(); ++it)
        EXPECT_EQ(dump.value(it.key(), nlohmann::json()), it.value()) << it.key();
    for (auto it = dump.begin(); it != dump.end(); ++it)
        EXPECT_TRUE(kFirstRunKeys.contains(it.key()) || it.key() == "LevelsRandomizationOrder" ||
                    it.key() == "CurrentSelectedWeapons")
            << "unexpected key " << it.key();
}

nlohmann::json Dump(const TempDir& data) {
    // The runner folds standard error into the output, so logging is switched off here; a single
    // log line would make the text unparsable as JSON.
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
        // The block closes this handle before the second run opens the same file. The two values
        // differ from the first-run ones (0 and 100), so a rewrite of the defaults would show.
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
    // The temporary stream is destroyed at the end of the statement, so all 4110 bytes are on disk
    // before the program starts.
    std::ofstream(data.path() / "store.db") << std::string(4096, 'x') << "not a database";
    auto r = RunProgram("--headless --frames 120 --data-dir " + data.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("corrupt"), std::string::npos) << r.out;
    int aside = 0;
    // The suffix after the prefix is left open, so the file is found by a match at position 0. Its
    // bytes must equal what was written, since a player's damaged save is to be moved and not
    // altered, and exactly one such file may appear.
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
    // The project file is valid and names the scene, so loading gets as far as the truncated scene
    // file, and that is the name the message must hold.
    std::ofstream(content.path() / "project.json") << R"({"firstScene": "Start"})";
    std::ofstream(content.path() / "scenes" / "Start.json") << R"({"objects": [{"name": )";
    TempDir data;
    auto r = RunProgram("--headless --frames 10 --content " + content.str() + " --data-dir " + data.str());
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("Start.json"), std::string::npos) << r.out;
}

TEST(ProgramOptions, ErrorsAndUnsupportedOptionsExitWithStatusTwo) {
    TempDir data;
    // The data folder is passed even to runs that should be refused, so an option accepted by
    // mistake cannot touch the user's own save.
    for (const std::string args :
         {"--frames -3", "--no-such-option", "--log-level loud", "--scene ../x --headless"}) {
        auto r = RunProgram(args + " --data-dir " + data.str());
        EXPECT_EQ(r.status, 2) << args << ": " << r.out;
        EXPECT_NE(r.out.find("barrage:"), std::string::npos) << args;
    }
}

TEST(ProgramOptions, ABadNumberGetsOneShortLineBeforeAnyFrame) {
    TempDir data;
    // Pairs the arguments with the exact message. Several cases sit just outside a limit:
    // 18446744073709551616 is 2^64, one more than the largest seed, and level 9 follows the last
    // of 8. The forms 12abc and 1e20 show that a number must be whole digits to the end, not
    // merely begin with them.
    const std::pair<const char*, const char*> cases[] = {
        {"--seconds 0", "--seconds must be greater than 0"},
        {"--seconds -2.5", "--seconds must be greater than 0"},
        {"--seconds inf", "--seconds must be a finite number"},
        {"--frames 0", "--frames must be greater than 0"},
        {"--screenshot x.png --at-frame -1", "--at-frame must be greater than 0"},
        {"--seed -1", "--seed must be 0 or more"},
        {"--seed 18446744073709551616", "--seed must be a whole number from 0 to 18446744073709551615"},
        {"--seed 12abc", "--seed must be a whole number from 0 to 18446744073709551615"},
        {"--width 100", "--width must be from 320 to 7680"},
        {"--autoplay-after -1", "--autoplay-after must be 0 or more"},
        {"--level 0", "--level must be 1 or more"},
        {"--level 9", "--level 9 is past the last level (the game has 8 levels)"},
        {"--seconds nan", "--seconds must be greater than 0"},
        {"--frames 99999999999999999999", "--frames must be a whole number from 1 to 9223372036854775807"},
        {"--frames 1e20", "--frames must be a whole number from 1 to 9223372036854775807"},
        {"--frames 12abc", "--frames must be a whole number from 1 to 9223372036854775807"},
        {"--screenshot x.png --at-frame 99999999999999999999",
         "--at-frame must be a whole number from 1 to 9223372036854775807"},
    };
    // If the time limit expires, timeout exits with 124, so a run that wrongly starts fails the
    // status check instead of hanging the suite. The output is compared as a whole, which allows
    // no log line or usage text beside the message.
    for (const auto& [args, line] : cases) {
        // A value taken by mistake would run the game on the title for ever.
        auto r = RunProgram(std::string("--headless ") + args + " --data-dir " + data.str(), "timeout 20 ");
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, std::string("barrage: ") + line + "\n") << args;
    }
    // One folder serves all the cases, so a single check at the end covers every refusal.
    EXPECT_TRUE(std::filesystem::is_empty(data.path())) << "a refused run touched the data folder";
}

TEST(ProgramOptions, AnEmptyNameIsRefusedNotTakenForTheDefault) {
    TempDir data, home;
    // Were the empty folder taken for the default, it would be made under this home.
    const std::string env = "HOME=" + home.str() + " XDG_DATA_HOME=" + home.str() + " timeout 20 ";
    const std::string run = "--headless --frames 5 ";
    // The quoted '' reaches the program as an empty argument; without the quotes the shell would
    // drop it and the option would take the next word or none. The store commands are included
    // because they take the folder too.
    for (const std::string& args :
         {run + "--data-dir ''", run + "--content '' --data-dir " + data.str(),
          run + "--scene '' --data-dir " + data.str(), run + "--summary '' --data-dir " + data.str(),
          std::string("store dump --data-dir ''"), std::string("store reset --data-dir ''")}) {
        auto r = RunProgram(args, env);
        EXPECT_EQ(r.status, 2) << args << ": " << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << args << ": " << r.out;
        EXPECT_EQ(r.out.rfind("barrage: ", 0), 0u) << args << ": " << r.out;
    }
    // These two checks cover both places a mistaken run could write to: the folder named in the
    // arguments and the default one under the substituted home.
    EXPECT_TRUE(std::filesystem::is_empty(data.path()));
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

TEST(ProgramOptions, VersionPrintsTheVersion) {
    auto r = RunProgram("--version");
    EXPECT_EQ(r.status, 0);
    // The match spans the whole output, so exactly one line with three numeric parts is accepted.
    EXPECT_TRUE(std::regex_match(r.out, std::regex("barrage \\d+\\.\\d+\\.\\d+\n"))) << r.out;
}

TEST(ProgramOptions, LevelPlaysThatLevelOfTheAuthoredOrder) {
    TempDir data;
    auto r = RunProgram("--headless --autoplay --level 2 --frames 150 --data-dir " + data.str());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string outbox = RunProgram("outbox dump --log-level off --data-dir " + data.str()).out;
    // This is a plain text search, so spacing matters: there is no space after the colon here,
    // unlike in the search for the LevelStart call further down. The second search makes sure that
    // no other level was reported on the way.
    EXPECT_NE(outbox.find(R"("level_name":"Stone Village")"), std::string::npos) << outbox;
    EXPECT_EQ(outbox.find("Green Meadow"), std::string::npos);
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir) {
    // Comparing two of these maps reveals files that were added, removed or changed, including
    // side files SQLite may put next to a database. Subfolders are not descended into.
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        out[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
}

// Checks first that dumping a folder that does not exist gives empty results and creates nothing,
// then that dumping a write-protected save works and leaves every byte as it was.
TEST(ProgramCommands, DumpsOnlyRead) {
    TempDir parent;
    const std::string missing = (parent.path() / "never-played").string();
    auto store = RunProgram("store dump --log-level off --data-dir " + missing);
    EXPECT_EQ(store.status, 0) << store.out;
    EXPECT_EQ(store.out, "{}\n");
    auto outbox = RunProgram("outbox dump --log-level off --data-dir " + missing);
    EXPECT_EQ(outbox.status, 0) << outbox.out;
    EXPECT_EQ(outbox.out, "");
    EXPECT_FALSE(std::filesystem::exists(missing)) << "a dump created the data folder";

    // A save in a folder nobody may write to, read by someone who may not write (root may, so it
    // reads as nobody there).
    TempDir data;
    ASSERT_EQ(RunProgram("--headless --autoplay --frames 120 --data-dir " + data.str()).status, 0);
    namespace fs = std::filesystem;
    for (const auto& e : fs::directory_iterator(data.path()))
        fs::permissions(e.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The execute bits stay set because a folder cannot be entered without them; only writing is
    // taken away.
    fs::permissions(data.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const auto before = Snapshot(data.path());
    // Permission bits do not hold root back, so under root the dumps run through setpriv as the
    // unprivileged id 65534. Otherwise the prefix is empty and the current user is already bound
    // by them.
    const std::string reader = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    auto readOnly = RunProgram("store dump --log-level off --data-dir " + data.str(), reader);
    EXPECT_EQ(readOnly.status, 0) << readOnly.out;
    EXPECT_EQ(nlohmann::json::parse(readOnly.out, nullptr, false).value("GameVersion1", 0), 1)
        << readOnly.out;
    auto events = RunProgram("outbox dump --log-level off --data-dir " + data.str(), reader);
    EXPECT_EQ(events.status, 0) << events.out;
    EXPECT_NE(events.out.find(R"("call": "LevelStart")"), std::string::npos) << events.out;
    EXPECT_EQ(Snapshot(data.path()), before);
    // Write access is given back so that the TempDir destructor can delete the folder. The checks
    // since it was removed are EXPECTs, which do not return early, so a failed one still reaches
    // this line.
    fs::permissions(data.path(), fs::perms::owner_all, fs::perm_options::add);
}

TEST(ProgramCommands, StoreResetAndEmptyOutbox) {
    TempDir data;
    ASSERT_EQ(RunProgram("--headless --frames 60 --data-dir " + data.str()).status, 0);
    auto reset = RunProgram("store reset --data-dir " + data.str());
    EXPECT_EQ(reset.status, 0) << reset.out;
    // The empty object also shows that dumping does not put the first-run keys back; that is left
    // to the next real start.
    EXPECT_EQ(Dump(data), nlohmann::json::object());

    // Unlike the never-played folder above, this one exists but holds no store, and the dump must
    // still succeed with no output.
    TempDir fresh;
    auto outbox = RunProgram("outbox dump --data-dir " + fresh.str() + " --log-level off");
    EXPECT_EQ(outbox.status, 0);
    EXPECT_EQ(outbox.out, "");
}

}  // namespace
