// The program and its data folder: one copy at a time, a store that cannot be written, and dumps
// that print whatever the files hold.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/sdk/outbox.h"
#include "engine/store/folder_lock.h"
#include "engine/store/sqlite_store.h"
#include "tests/e2e/program_runner.h"

// POSIX leaves this declaration to the program. It hands the test's own environment on to the
// spawned copy.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing_support::RunProgram;
using testing_support::TempDir;

// Starts the program in the background with its output thrown away; answers its process id.
pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<std::string> all = {BARRAGE_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken only once the vector of strings is complete; adding a string later could
    // move the others and leave argv dangling.
    for (std::string& a : all) argv.push_back(a.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // After a failed spawn the content of pid is unspecified, so it is set back to -1, which the
    // caller tests for.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits until some copy holds the data folder.
bool HeldByACopy(const fs::path& folder) {
    for (int i = 0; i < 400; ++i) {
        try {
            // The result is not kept, so a lock obtained by this probe is not held through the
            // pause. A StoreError is taken to mean that another process has the folder.
            engine::FolderLock::Take(folder);
        } catch (const engine::StoreError&) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // Reached after 400 pauses of 25 ms, which is at least 10 seconds.
    return false;
}

// Counts line ends, so a last line without a newline is left out.
int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(ProgramDataFolder, ASecondCopyIsRefusedAndOnlyTheDumpsRunBesideTheFirst) {
    TempDir data;
    // The frame count is far beyond what the test waits for, so the copy is still running when the
    // others try the folder.
    const pid_t first = Spawn({"--headless", "--frames", "100000000", "--data-dir", data.str()});
    ASSERT_GT(first, 0);
    // The first copy is killed on every way out of the test.
    struct Killer {
        pid_t pid;
        void operator()() {
            // kill with -1 would signal every process this user may signal, so a pid already dealt
            // with must not get through.
            if (pid <= 0) return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            // Marks the child as reaped, so that the destructor does nothing after an explicit
            // stop().
            pid = -1;
        }
        ~Killer() { (*this)(); }
    } stop{first};
    ASSERT_TRUE(HeldByACopy(data.path()));
    // Holding the folder does not yet mean that the first-run keys are written. GameVersion1 at 1
    // is the sign that they are, and the dump can look for it while the first copy runs.
    auto started = [&] {
        auto dump = RunProgram("store dump --log-level off --data-dir " + data.str());
        return nlohmann::json::parse(dump.out, nullptr, false).value("GameVersion1", 0) == 1;
    };
    for (int i = 0; i < 200 && !started(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(started());

    auto second = RunProgram("--headless --frames 10 --data-dir " + data.str());
    EXPECT_EQ(second.status, 2) << second.out;
    EXPECT_EQ(Lines(second.out), 1) << second.out;
    EXPECT_NE(second.out.find(data.str()), std::string::npos) << second.out;
    for (const char* command : {"store reset", "store set Coins 5"}) {
        auto r = RunProgram(std::string(command) + " --data-dir " + data.str());
        EXPECT_EQ(r.status, 2) << command << ": " << r.out;
        EXPECT_NE(r.out.find(data.str()), std::string::npos) << command << ": " << r.out;
    }

    auto dump = RunProgram("store dump --log-level off --data-dir " + data.str());
    EXPECT_EQ(dump.status, 0) << dump.out;
    // A reset that took effect would remove the key, and value() would then answer its fallback of
    // 0.
    EXPECT_EQ(nlohmann::json::parse(dump.out, nullptr, false).value("GameVersion1", 0), 1)
        << "the reset went through: " << dump.out;
    // The fallback of -1 tells a missing key from a true 0; a set that went through would show 5.
    EXPECT_EQ(nlohmann::json::parse(dump.out, nullptr, false).value("Coins", -1), 0) << dump.out;
    EXPECT_EQ(RunProgram("outbox dump --log-level off --data-dir " + data.str()).status, 0);

    // SIGKILL gives the copy no chance to tidy up, and stop() waits until it is gone, so the next
    // start meets just what a killed process leaves.
    stop();
    auto after = RunProgram("--headless --frames 10 --log-level off --data-dir " + data.str());
    EXPECT_EQ(after.status, 0) << "a killed copy leaves the folder free: " << after.out;
}

TEST(ProgramDataFolder, AStoreThatCannotBeWrittenStopsTheStartWithOneLine) {
    // Root may write any file, so there the game runs as nobody.
    const std::string player = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    for (const char* file : {"store.db", "outbox.db"}) {
        SCOPED_TRACE(file);
        TempDir data;
        // An ordinary run creates both databases first, so the later failure is about writing and
        // not about a missing file.
        ASSERT_EQ(RunProgram("--headless --frames 30 --log-level off --data-dir " + data.str()).status, 0);
        // The second run may be under another user. Opening up the folder and its files leaves the
        // one read-only file as the obstacle.
        fs::permissions(data.path(), fs::perms::all);
        for (const auto& e : fs::directory_iterator(data.path())) fs::permissions(e.path(), fs::perms::all);
        fs::permissions(data.path() / file,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        // The dump works on a read-only store, which gives a state to compare with after the
        // refused start.
        const std::string before = RunProgram("store dump --log-level off --data-dir " + data.str()).out;

        auto r = RunProgram("--headless --frames 30 --log-level error --data-dir " + data.str(), player);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_EQ(Lines(r.out), 1) << r.out;
        EXPECT_NE(r.out.find((data.path() / file).string()), std::string::npos) << r.out;
        EXPECT_EQ(RunProgram("store dump --log-level off --data-dir " + data.str()).out, before);
    }
}

TEST(ProgramDataFolder, DumpsPrintTextThatIsNotUtf8) {
    TempDir data;
    // The byte e9 is an accented e in Latin-1, but at the end of a string it is an incomplete
    // UTF-8 sequence.
    const std::string bad = "caf\xe9";
    {
        // Both databases go out of scope with this block, before SQLite and the program open the
        // same files.
        auto store = engine::SqliteStore::Open(data.path() / "store.db");
        store->SetInt("Coins", 250);
        store->SetString(bad, bad);
        auto outbox = engine::Outbox::Open(data.path() / "outbox.db");
        for (int i = 0; i < 5; ++i)
            outbox->Record("publisher", "LevelStart", nlohmann::ordered_json::array({i, 0, 0}));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data.path() / "outbox.db").c_str(), &db), SQLITE_OK);
    // Casting a blob to TEXT keeps its bytes, so rows 2 and 3 each receive an ff byte, which UTF-8
    // does not allow: one in the arguments, one in the sdk name.
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE calls SET args = CAST(x'5b22ff225d' AS TEXT) WHERE id = 2;"
                           "UPDATE calls SET sdk = CAST(x'7075626cff' AS TEXT) WHERE id = 3;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    auto store = RunProgram("store dump --log-level off --data-dir " + data.str());
    EXPECT_EQ(store.status, 0) << store.out;
    const auto dumped = nlohmann::json::parse(store.out, nullptr, false);
    EXPECT_EQ(dumped.value("Coins", 0), 250) << store.out;
    // ef bf bd is U+FFFD, the replacement character. It stands in for the bad byte in the key as
    // well as in the value.
    EXPECT_EQ(dumped.value("caf\xef\xbf\xbd", ""), "caf\xef\xbf\xbd") << store.out;

    auto outbox = RunProgram("outbox dump --log-level off --data-dir " + data.str());
    EXPECT_EQ(outbox.status, 0) << outbox.out;
    std::istringstream lines(outbox.out);
    int n = 0;
    // accept() checks the syntax without throwing. The count shows that neither damaged row was
    // dropped or split over several lines.
    for (std::string line; std::getline(lines, line); ++n) EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    EXPECT_EQ(n, 5);
}

TEST(ProgramDataFolder, DumpingAStoreThatCannotBeReadReportsItAndMovesNothing) {
    TempDir data;
    // A file filled with one letter lacks SQLite's header, so it cannot be opened as a database.
    std::ofstream(data.path() / "store.db") << std::string(4096, 'x');
    auto r = RunProgram("store dump --data-dir " + data.str());
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(Lines(r.out), 1) << r.out;
    EXPECT_NE(r.out.find((data.path() / "store.db").string()), std::string::npos) << r.out;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data.path())) names.push_back(e.path().filename());
    // The folder holds the one file under its old name, so the dump neither set it aside nor
    // created a fresh store or a lock file.
    EXPECT_EQ(names, std::vector<std::string>{"store.db"});
    std::ifstream in(data.path() / "store.db", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(4096, 'x'));
}

}  // namespace
