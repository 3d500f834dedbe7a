// The SQLite save store: persistence, durability across a killed process, and the move-aside
// rule for files that are not usable stores.
#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include "tests/engine/log_capture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "engine/store/sqlite_store.h"
#include "engine/store/sqlite_write_fault.h"

namespace {

namespace fs = std::filesystem;

using testing_support::LogCapture;

// Tests the SQLite store on real files in a temporary folder: reopened, spoiled, read-only, on a
// full disk or left behind by a killed process. Snapshots taken before and after show whether an
// operation changed a file, and AsideFiles finds what was moved away. Where a second process is
// needed, a forked child opens its own store, sends one byte through a pipe once it has reached
// the wanted state and then waits to be killed. RunSql and plain SQLite connections play the part
// of other programs.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held before, which the damaged header case relies on to put its
// altered bytes back.
void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

std::vector<fs::path> AsideFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(e.path());
    // A folder is listed in no fixed order, and callers pick files by index.
    std::sort(out.begin(), out.end());
    return out;
}

// Runs SQL on a file with a plain connection, as another program would.
void RunSql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Every file of a folder with its size and a digest of its bytes (short enough to print).
std::map<std::string, std::pair<size_t, size_t>> Snapshot(const fs::path& dir) {
    // Keyed by file name, so two snapshots compare equal whatever order the folder is listed in.
    // An added, missing or altered file makes them differ.
    std::map<std::string, std::pair<size_t, size_t>> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string bytes = ReadBytes(e.path());
        out[e.path().filename().string()] = {bytes.size(), std::hash<std::string>{}(bytes)};
    }
    return out;
}

// Makes the folder and every file in it read-only for everyone.
void MakeReadOnly(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        fs::permissions(e.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The execute bits stay on, because without them the files inside could not be reached at all.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
}

// Runs check() in a child process that cannot write read-only files (root could, so there the
// child becomes nobody) and answers whether it returned true.
bool AsReader(const std::function<bool()>& check) {
    // Giving up root cannot be undone, so it happens in a child and the test keeps its own rights.
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // Groups are dropped before the user: once the user id has changed, the process may no
        // longer change its groups.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
             ::setresuid(kNobody, kNobody, kNobody) != 0))
            ::_exit(3);
        // Stays false if check throws, so an exception counts as a failed check.
        bool ok = false;
        try {
            ok = check();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "reader failed: %s\n", e.what());
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Only a normal exit with code 0 counts; a failed change of user (3), a false check (1) and a
    // death by signal all answer false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class StoreSqlite : public testing::Test {
  protected:
    StoreSqlite() {
        std::string pattern = (fs::temp_directory_path() / "barrage-store-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
    }
    ~StoreSqlite() override {
        // Errors are collected here and dropped, since a destructor must not throw.
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    fs::path file() const { return dir / "save.db"; }
};

TEST_F(StoreSqlite, ValuesSurviveReopeningAndParentFoldersAreCreated) {
    // Neither "a" nor "b" exists yet; Open has to make both.
    const fs::path nested = dir / "a" / "b" / "save.db";
    {
        auto store = engine::SqliteStore::Open(nested);
        store->SetInt("Coins", 250);
        store->SetString("CurrentSelectedWeapons", R"({"Weapons":[2,0]})");
        store->SetInt("Level", 4);
        store->SetString("Level", "four");  // changes kind, must persist as a text
    }
    auto store = engine::SqliteStore::Open(nested);
    EXPECT_EQ(store->GetInt("Coins"), 250);
    EXPECT_EQ(store->GetString("CurrentSelectedWeapons"), R"({"Weapons":[2,0]})");
    // The fallback 1 and not the old 4: the text replaced the number on disk as well, which leaves
    // three entries and not four.
    EXPECT_EQ(store->GetInt("Level", 1), 1);
    EXPECT_EQ(store->GetString("Level"), "four");
    EXPECT_EQ(store->Entries().size(), 3u);
}

TEST_F(StoreSqlite, AWriteIsOnDiskWhenTheProcessIsKilledRightAfterIt) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        try {
            // The child opens the store itself, as an SQLite connection must not be carried across
            // a fork.
            auto store = engine::SqliteStore::Open(file());
            store->SetInt("Coins", 1234);
            store->SetString("LevelsRandomizationOrder", R"({"order":[2,0,1]})");
        } catch (...) {
            ::_exit(3);
        }
        // Sent after both writes have returned, so the kill tests exactly what a returned write
        // promises.
        const char marker = '!';
        if (::write(pipeFds[1], &marker, 1) != 1) ::_exit(4);
        for (;;) ::pause();  // killed here, store still open, nothing closed or flushed by us
    }
    ::close(pipeFds[1]);
    char got = 0;
    // Waits for the marker. If the child exits early, its end of the pipe closes and the read
    // gives 0.
    const ssize_t n = ::read(pipeFds[0], &got, 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFds[0]);
    // Checked only after the child has been killed and waited for, so a failure here leaves no
    // process behind.
    ASSERT_EQ(n, 1) << "the child failed before its marker, status " << status;
    // Confirms that the child died by the signal, without a normal exit that could have closed the
    // store.
    ASSERT_TRUE(WIFSIGNALED(status));

    auto store = engine::SqliteStore::Open(file());
    EXPECT_EQ(store->GetInt("Coins"), 1234);
    EXPECT_EQ(store->GetString("LevelsRandomizationOrder"), R"({"order":[2,0,1]})");
    EXPECT_TRUE(AsideFiles(dir).empty());
}

TEST_F(StoreSqlite, UnusableFilesAreMovedAsideUnchangedAndAFreshStoreStarts) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> spoil;
    };
    const Case cases[] = {
        {"garbage", [](const fs::path& f) { WriteBytes(f, std::string(4096, '\x5a') + "not a database"); }},
        {"short garbage", [](const fs::path& f) { WriteBytes(f, "oops"); }},
        {"wrong schema", [](const fs::path& f) { RunSql(f, "CREATE TABLE entries(name TEXT, data BLOB);"); }},
        {"damaged header",
         [](const fs::path& f) {
             RunSql(f, "CREATE TABLE t(x); INSERT INTO t VALUES(1);");
             std::string bytes = ReadBytes(f);
             // The first 16 bytes, which mark a file as an SQLite database, are left intact, so
             // the damage shows only when the rest of the header is read.
             for (size_t i = 16; i < 100; ++i) bytes[i] = '\xff';  // page size and counts nonsense
             WriteBytes(f, bytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts in an empty folder, so exactly one aside file can be expected.
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.spoil(file());
        const std::string before = ReadBytes(file());

        LogCapture log;
        auto store = engine::SqliteStore::Open(file());
        // The store that takes the old path must be usable at once and hold nothing but this
        // entry.
        store->SetInt("Coins", 5);
        EXPECT_EQ(store->GetInt("Coins"), 5);
        EXPECT_EQ(store->Entries().size(), 1u);

        const std::vector<fs::path> aside = AsideFiles(dir);
        ASSERT_EQ(aside.size(), 1u);
        // The suffix is ".corrupt-", eight digits, a T, six digits and a Z.
        EXPECT_TRUE(
            std::regex_match(aside[0].filename().string(), std::regex(R"(save\.db\.corrupt-\d{8}T\d{6}Z)")))
            << aside[0];
        EXPECT_TRUE(ReadBytes(aside[0]) == before) << "the aside file's bytes changed";
        const auto warnings = log.Lines(spdlog::level::warn);
        // Moving a file aside is one warning that names both the old and the new path, and it is
        // not logged as an error.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(file().string()), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(aside[0].string()), std::string::npos) << warnings[0];
        EXPECT_TRUE(log.Lines(spdlog::level::err).empty());
    }
}

TEST_F(StoreSqlite, ASecondUnusableFileNeverOverwritesTheFirstAsideFile) {
    WriteBytes(file(), "first garbage, long enough to look like something");
    // Moves the first garbage aside and closes the fresh store, whose file is then removed to make
    // room for the second.
    engine::SqliteStore::Open(file()).reset();
    fs::remove(file());
    WriteBytes(file(), "second garbage");
    { auto store = engine::SqliteStore::Open(file()); }

    const std::vector<fs::path> aside = AsideFiles(dir);
    // The two moves follow each other closely, so a stamp alone may not tell them apart; the
    // second must still get a name of its own.
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents = {ReadBytes(aside[0]), ReadBytes(aside[1])};
    // Sorted by content, because which aside name sorts first does not matter.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first garbage, long enough to look like something",
                                                  "second garbage"}));
}

TEST_F(StoreSqlite, CompanionFilesOfAnUnusableStoreMoveAsideWithIt) {
    WriteBytes(file(), "garbage");
    // These are the names SQLite gives to the write-ahead log and its shared index. Left in place,
    // they would lie beside a new database they do not belong to.
    WriteBytes(dir / "save.db-wal", "wal bytes");
    WriteBytes(dir / "save.db-shm", "shm bytes");
    auto store = engine::SqliteStore::Open(file());
    store->SetInt("k", 1);

    const std::vector<fs::path> aside = AsideFiles(dir);
    ASSERT_EQ(aside.size(), 3u);
    const std::string name = aside.back().filename().string();  // '.' sorts after '-'
    ASSERT_EQ(name.rfind("save.db.corrupt-", 0), 0u) << name;
    // Holds ".corrupt-" and what follows. The three files must share it, so that a set moved
    // together can be recognised and put back together.
    const std::string stamp = name.substr(std::string("save.db").size());
    EXPECT_EQ(ReadBytes(dir / ("save.db" + stamp)), "garbage");
    EXPECT_EQ(ReadBytes(dir / ("save.db-wal" + stamp)), "wal bytes");
    EXPECT_EQ(ReadBytes(dir / ("save.db-shm" + stamp)), "shm bytes");
}

TEST_F(StoreSqlite, UnrecoverableFailuresThrowStoreErrorAndTouchNothing) {
    // A parent "folder" that is a file: the folder cannot be made.
    WriteBytes(dir / "blocker", "keep me");
    EXPECT_THROW(engine::SqliteStore::Open(dir / "blocker" / "save.db"), engine::StoreError);
    EXPECT_EQ(ReadBytes(dir / "blocker"), "keep me");
    // The store path is a folder.
    fs::create_directories(dir / "save.db");
    // A folder in the store's place is reported and left there; only files are put aside as
    // unusable.
    EXPECT_THROW(engine::SqliteStore::Open(dir / "save.db"), engine::StoreError);
    EXPECT_TRUE(fs::is_directory(dir / "save.db"));
    EXPECT_TRUE(AsideFiles(dir).empty());
}

TEST_F(StoreSqlite, AWriteThatCannotBeMadeThrowsStoreError) {
    auto store = engine::SqliteStore::Open(file());
    store->SetInt("Coins", 1);
    // Another program holds the write lock for longer than the store waits.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock straight away, and the 2 stays uncommitted until the
    // ROLLBACK below.
    ASSERT_EQ(
        sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE entries SET int_value = 2;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    try {
        store->SetInt("Coins", 3);
        ADD_FAILURE() << "the write was reported as made";
    } catch (const engine::StoreError& e) {
        EXPECT_NE(std::string(e.what()).find(file().string()), std::string::npos) << e.what();
    }
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Neither the 2, which was rolled back, nor the 3, which was refused, may show. The store must
    // also take writes again once the lock is gone.
    EXPECT_EQ(store->GetInt("Coins"), 1);
    store->SetInt("Coins", 4);
    EXPECT_EQ(store->GetInt("Coins"), 4);
}

TEST_F(StoreSqlite, ReadingOnlyCreatesAndChangesNothing) {
    // No store yet: nothing to read, and no folder is made for it.
    EXPECT_EQ(engine::SqliteStore::OpenReadOnly(dir / "none" / "save.db"), nullptr);
    EXPECT_FALSE(fs::exists(dir / "none"));
    WriteBytes(file(), "");
    // An empty file counts as no store yet: the answer is null and not an error, and the file
    // stays empty.
    EXPECT_EQ(engine::SqliteStore::OpenReadOnly(file()), nullptr);
    EXPECT_EQ(ReadBytes(file()), "");
    // Just the empty file itself: the attempt to read left no companion files beside it.
    EXPECT_EQ(Snapshot(dir).size(), 1u);

    {
        auto store = engine::SqliteStore::Open(file());
        store->SetInt("Coins", 250);
        store->SetString("LevelsRandomizationOrder", R"({"order":[2,0,1]})");
    }
    const auto before = Snapshot(dir);
    {
        auto store = engine::SqliteStore::OpenReadOnly(file());
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetInt("Coins"), 250);
        EXPECT_EQ(store->GetString("LevelsRandomizationOrder"), R"({"order":[2,0,1]})");
        // A store opened for reading refuses changes with an exception, and both entries are still
        // there afterwards.
        EXPECT_THROW(store->SetInt("Coins", 1), engine::StoreError);
        EXPECT_THROW(store->DeleteAll(), engine::StoreError);
        EXPECT_EQ(store->Entries().size(), 2u);
    }
    EXPECT_EQ(Snapshot(dir), before);
}

TEST_F(StoreSqlite, AStoreInAReadOnlyFolderCanBeRead) {
    // Says what the writing process has done by the time the folder is read: closed its store,
    // been killed with it open, or still has it open.
    enum class Writer { Closed, Killed, Open };
    const std::pair<const char*, Writer> cases[] = {
        {"closed", Writer::Closed},
        {"left by a game that was killed", Writer::Killed},  // its write-ahead log is still there
        {"open in the game", Writer::Open},
    };
    // mkdtemp gives the folder to its owner alone. The reader may run as another user, who needs
    // the execute bit to pass through to the folder of each case.
    fs::permissions(dir, fs::perms::others_exec, fs::perm_options::add);  // the reader must get in
    for (const auto& [what, writer] : cases) {
        SCOPED_TRACE(what);
        const fs::path folder = dir / what;
        fs::create_directories(folder);
        // The game is another process: a connection must not be shared with the reader by fork.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t game = ::fork();
        ASSERT_GE(game, 0);
        if (game == 0) {
            ::close(ready[0]);
            // Declared outside the try block, so that it stays open while the child pauses, unless
            // the closed case resets it.
            std::unique_ptr<engine::SqliteStore> store;
            try {
                store = engine::SqliteStore::Open(folder / "save.db");
                store->SetInt("Coins", 250);
                store->SetInt("Level", 3);
                if (writer == Writer::Closed) store.reset();
            } catch (...) {
                ::_exit(3);
            }
            const char marker = '!';
            if (::write(ready[1], &marker, 1) != 1) ::_exit(4);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char got = 0;
        const bool started = ::read(ready[0], &got, 1) == 1;
        ::close(ready[0]);
        auto stopGame = [&, pid = game] {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        };
        if (writer == Writer::Killed) stopGame();
        ASSERT_TRUE(started);
        // SQLite removes the write-ahead log when the last connection closes cleanly, so the file
        // is there exactly in the killed and the open case. This proves that each case was really
        // set up.
        EXPECT_EQ(fs::exists(folder / "save.db-wal"), writer != Writer::Closed);
        // Done only after the game has made its files, as it could not create them afterwards.
        MakeReadOnly(folder);
        const auto before = Snapshot(folder);

        // SQLite normally wants to write a shared index beside the log even to read it, which this
        // folder forbids. The values must be found all the same, whether they are in the database
        // or still in the log.
        EXPECT_TRUE(AsReader([&] {
            auto store = engine::SqliteStore::OpenReadOnly(folder / "save.db");
            // The checks are returned as one answer, because a failed EXPECT in the child would
            // not reach the parent's test result.
            return store && store->GetInt("Coins") == 250 && store->GetInt("Level") == 3 &&
                   store->Entries().size() == 2;
        }));
        EXPECT_EQ(Snapshot(folder), before);
        // The open case keeps its writer alive through the read and the snapshot; the killed one
        // was stopped earlier.
        if (writer != Writer::Killed) stopGame();
    }
}

TEST_F(StoreSqlite, AnUnusableStoreIsReportedWhenReadAndLeftAsItIs) {
    const std::pair<const char*, std::function<void(const fs::path&)>> cases[] = {
        {"garbage", [](const fs::path& f) { WriteBytes(f, std::string(4096, '\x5a')); }},
        {"another program's database", [](const fs::path& f) { RunSql(f, "CREATE TABLE t(x);"); }},
    };
    for (const auto& [what, spoil] : cases) {
        SCOPED_TRACE(what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        spoil(file());
        // Open would move such a file aside; OpenReadOnly must only report it, so the folder has
        // to look the same afterwards.
        const auto before = Snapshot(dir);
        try {
            engine::SqliteStore::OpenReadOnly(file());
            ADD_FAILURE() << "an unusable store was read";
        } catch (const engine::StoreError& e) {
            EXPECT_NE(std::string(e.what()).find(file().string()), std::string::npos) << e.what();
        }
        EXPECT_EQ(Snapshot(dir), before);
    }
}

// A kill in a transaction before the write-ahead log was used (the file's creation) leaves a
// rollback journal beside it; the copy reads the file as the next writer will roll it back to.
TEST_F(StoreSqlite, ATransactionCutShortBeforeTheLogIsReadAsRolledBack) {
    // In the first case the cut falls while the table is being made, so there is no earlier state
    // to return to. In the second, Coins was already stored as 5 and the open transaction has
    // changed it to 9.
    const std::pair<const char*, const char*> cases[] = {
        {"the creation", ""},
        {"a change of a stored key",
         "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, int_value INTEGER, text_value TEXT,"
         " CHECK ((int_value IS NULL) <> (text_value IS NULL)));"
         "INSERT INTO entries VALUES('Coins', 5, NULL);"},
    };
    for (const auto& [what, committed] : cases) {
        SCOPED_TRACE(what);
        fs::remove_all(dir);
        fs::create_directories(dir / "live");
        const fs::path live = dir / "live" / "save.db";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(live.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, committed, nullptr, nullptr, nullptr), SQLITE_OK);
        // A one-page cache spills the open transaction into the file, as a kill would find it.
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA cache_size=1; BEGIN;"
                               "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL,"
                               " int_value INTEGER, text_value TEXT);"
                               "UPDATE entries SET int_value = 9 WHERE key = 'Coins';"
                               "CREATE TABLE filler(x);"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
                               " INSERT INTO filler SELECT randomblob(900) FROM n;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // The 400 rows of 900 random bytes come to about 360,000 bytes, far beyond a one-page
        // cache, so pages must spill to disk. A filled journal shows that this happened.
        ASSERT_GT(fs::file_size(live.string() + "-journal"), 0u);
        // Both files are copied while the transaction is open. Closing the connection rolls it
        // back and removes the journal, and the leftovers of a kill would be gone.
        fs::copy_file(live, file());
        fs::copy_file(live.string() + "-journal", file().string() + "-journal");
        sqlite3_close(db);
        fs::remove_all(dir / "live");
        const auto before = Snapshot(dir);

        auto store = engine::SqliteStore::OpenReadOnly(file());
        if (*committed) {
            ASSERT_NE(store, nullptr);
            // The committed 5 and not the 9 that was already written into the file.
            EXPECT_EQ(store->ToJson(), nlohmann::json({{"Coins", 5}}));
        } else {
            EXPECT_EQ(store, nullptr) << "nothing was stored before the cut";
        }
        store.reset();
        EXPECT_EQ(Snapshot(dir), before) << "reading changed the files";
        // A writer that opens the same files must arrive at the state the reader saw.
        EXPECT_EQ(engine::SqliteStore::Open(file())->ToJson(),
                  *committed ? nlohmann::json({{"Coins", 5}}) : nlohmann::json::object());
    }
}

TEST_F(StoreSqlite, ABatchCutShortByAKillLandsNoneOfItsWrites) {
    {
        auto store = engine::SqliteStore::Open(file());
        store->SetInt("Level", 4);
        store->SetInt("LevelsIndex", 1);
    }
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        try {
            // Opened after the fork, so the connection belongs to the child alone.
            auto store = engine::SqliteStore::Open(file());
            store->WriteTogether([&] {
                store->SetInt("Level", 5);
                // Sent from inside the batch, after Level was set to 5 but before LevelsIndex
                // would follow.
                const char marker = '!';
                if (::write(pipeFds[1], &marker, 1) != 1) ::_exit(4);
                for (;;) ::pause();  // killed between the two writes of the step
            });
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(5);
    }
    ::close(pipeFds[1]);
    char got = 0;
    const ssize_t n = ::read(pipeFds[0], &got, 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFds[0]);
    // Without the marker the child never got into the batch, and the values below would prove
    // nothing.
    ASSERT_EQ(n, 1) << "the child failed before its marker, status " << status;

    auto store = engine::SqliteStore::Open(file());
    EXPECT_EQ(store->GetInt("Level"), 4) << "the level number moved on without its position";
    EXPECT_EQ(store->GetInt("LevelsIndex"), 1);
}

TEST_F(StoreSqlite, RowsThatBreakTheTablesRulesAreDamageOfTheirKeysOnly) {
    { engine::SqliteStore::Open(file())->SetInt("Coins", 250); }
    // Another program wrote rows with both value columns, or neither.
    RunSql(file(),
           "PRAGMA ignore_check_constraints=ON;"
           "INSERT INTO entries VALUES('GameVersion1', NULL, NULL);"
           "INSERT INTO entries VALUES('Level', 3, 'three');");
    // Set up before Open, because the damaged rows are counted and warned about while opening.
    LogCapture log;
    auto store = engine::SqliteStore::Open(file());
    EXPECT_TRUE(AsideFiles(dir).empty()) << "the whole store was put aside for two rows";
    EXPECT_EQ(store->GetInt("Coins"), 250);
    EXPECT_TRUE(store->HasKey("GameVersion1")) << "a damaged value is not an absent one";
    // Level has both 3 and 'three'. Neither is preferred: the read gives the fallback 1, and
    // Entries leaves the key out.
    EXPECT_EQ(store->GetInt("Level", 1), 1);
    EXPECT_EQ(store->Entries(), (std::vector<engine::StoreEntry>{{"Coins", int32_t{250}}}));
    const auto warnings = log.Lines(spdlog::level::warn);
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings[0].find("2 row(s)"), std::string::npos) << warnings[0];
    // Writing the key mends its row.
    store->SetInt("Level", 3);
    // Closed and reopened, so that the 3 is read from the mended row on disk and not from memory.
    store.reset();
    EXPECT_EQ(engine::SqliteStore::Open(file())->GetInt("Level"), 3);
}

TEST_F(StoreSqlite, ValuesOfAnUnknownKindAreThereButReadAsTheFallbackWithOneWarning) {
    { engine::SqliteStore::Open(file())->SetInt("Coins", 250); }
    // Three values that pass the table's rule of one filled column but fit neither kind: a
    // fraction, raw bytes and 1099511627776, which is 2 to the power of 40 and too large for a
    // 32-bit number.
    RunSql(file(),
           "INSERT INTO entries VALUES('real', 1.5, NULL);"
           "INSERT INTO entries VALUES('blob', NULL, x'00ff');"
           "INSERT INTO entries VALUES('wide', 1099511627776, NULL);");
    auto store = engine::SqliteStore::Open(file());
    // Starts after Open, so only warnings caused by the reads are counted.
    LogCapture log;
    for (const char* key : {"real", "blob", "wide"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(store->HasKey(key));
        // Together with the text read below, each key is read twice as a value but may warn just
        // once, hence three warnings for three keys.
        EXPECT_EQ(store->GetInt(key, 7), 7);
        EXPECT_EQ(store->GetString(key, "fb"), "fb");
    }
    EXPECT_EQ(log.Lines(spdlog::level::warn).size(), 3u) << "one warning a key, however often it is read";
    EXPECT_EQ(store->GetInt("Coins"), 250);
}

TEST_F(StoreSqlite, AStoreThatCannotBeWrittenDoesNotOpen) {
    {
        auto store = engine::SqliteStore::Open(file());
        store->SetInt("Coins", 250);
    }
    const auto before = Snapshot(dir);
    // A full disk.
    engine::sqlite::SetWriteFault(engine::sqlite::WriteFault::DiskFull, dir.string());
    try {
        // Open itself has to notice that writing fails, before a game relies on the store.
        engine::SqliteStore::Open(file());
        ADD_FAILURE() << "a store on a full disk opened as if it could be saved to";
    } catch (const engine::StoreError& e) {
        EXPECT_NE(std::string(e.what()).find(file().string()), std::string::npos) << e.what();
    }
    engine::sqlite::SetWriteFault(engine::sqlite::WriteFault::None);
    EXPECT_EQ(Snapshot(dir), before);
    // A file that may not be written, opened by a player who may write the folder.
    fs::permissions(file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The folder is open to everyone, so the file's own permission is the only thing in the way.
    // Moving the file aside would be possible here, and must not happen.
    fs::permissions(dir, fs::perms::all);
    // True only when Open throws a StoreError that names the file; an Open that succeeds answers
    // false.
    EXPECT_TRUE(AsReader([&] {
        try {
            engine::SqliteStore::Open(file());
        } catch (const engine::StoreError& e) {
            return std::string(e.what()).find(file().string()) != std::string::npos;
        }
        return false;
    }));
    // A store that cannot be written is not a damaged one, so it keeps its name and its size.
    EXPECT_TRUE(AsideFiles(dir).empty());
    EXPECT_EQ(ReadBytes(file()).size(), before.at("save.db").first);
}

TEST_F(StoreSqlite, WritesHeldThroughAFullDiskAreOnDiskOnceSpaceReturns) {
    auto store = engine::SqliteStore::Open(file());
    store->SetOnWriteFailure(engine::OnWriteFailure::Hold);
    store->SetInt("Coins", 5);
    engine::sqlite::SetWriteFault(engine::sqlite::WriteFault::DiskFull, dir.string());
    store->SetInt("Coins", 23);
    // A second connection sees only what has landed, the 5, while the first store holds the 23 in
    // memory.
    EXPECT_EQ(engine::SqliteStore::OpenReadOnly(file())->GetInt("Coins"), 5) << "nothing landed yet";
    engine::sqlite::SetWriteFault(engine::sqlite::WriteFault::None);
    EXPECT_TRUE(store->RetryUnsaved());
    // Closing first makes sure that the last check reads the 23 from disk.
    store.reset();
    EXPECT_EQ(engine::SqliteStore::Open(file())->GetInt("Coins"), 23);
}

}  // namespace
