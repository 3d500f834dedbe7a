// One copy of the program per data folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/store/folder_lock.h"

namespace {

namespace fs = std::filesystem;

// Checks that a data folder has one holder at a time, within a process and between processes, and
// that a refusal says which folder and which process are concerned. Refusal turns each attempt
// into a text the tests can search, and a forked child plays the second copy of the program.
class FolderLockTest : public testing::Test {
  protected:
    FolderLockTest() {
        std::string pattern = (fs::temp_directory_path() / "barrage-lock-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
    }
    ~FolderLockTest() override { fs::remove_all(dir); }
    // The message of a refused Take, or "" when the folder was taken.
    static std::string Refusal(const fs::path& folder) {
        try {
            // The result is dropped at once, so a folder taken here is free again when the
            // function returns.
            engine::FolderLock::Take(folder);
            return "";
        } catch (const engine::StoreError& e) {
            return e.what();
        }
    }
    fs::path dir;
};

TEST_F(FolderLockTest, ASecondCopyIsRefusedWithTheFolderNamedUntilTheFirstLetsGo) {
    const fs::path data = dir / "data";
    auto first = engine::FolderLock::Take(data);
    const std::string refusal = Refusal(data);
    EXPECT_NE(refusal.find("another copy"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(data.string()), std::string::npos) << refusal;
    // Both attempts come from this process, so the holder named in the message is the test itself.
    EXPECT_NE(refusal.find(std::to_string(::getpid())), std::string::npos) << refusal;
    EXPECT_EQ(Refusal(dir / "other"), "") << "another folder is free";
    first.reset();
    EXPECT_EQ(Refusal(data), "");
}

TEST_F(FolderLockTest, AKilledCopyLeavesTheFolderFree) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        try {
            auto lock = engine::FolderLock::Take(dir);
            const char marker = '!';
            // Sent only after Take has returned, so the parent cannot try the folder too early.
            if (::write(ready[1], &marker, 1) != 1) ::_exit(4);
            for (;;) ::pause();
        } catch (...) {
            ::_exit(3);
        }
    }
    ::close(ready[1]);
    char got = 0;
    // If the child exits without its marker, the pipe closes and read returns 0 instead of waiting
    // forever.
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    ::close(ready[0]);
    EXPECT_NE(Refusal(dir).find(std::to_string(child)), std::string::npos) << "held by the other process";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(Refusal(dir), "");
}

TEST_F(FolderLockTest, AFolderThatCannotBeMadeIsReported) {
    // A plain file stands where the parent folder should be, so "data" cannot be created under it.
    std::ofstream(dir / "blocker") << "a file";
    const std::string refusal = Refusal(dir / "blocker" / "data");
    EXPECT_NE(refusal.find((dir / "blocker" / "data").string()), std::string::npos) << refusal;
}

}  // namespace
