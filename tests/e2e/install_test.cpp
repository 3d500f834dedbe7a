// The installed program: `cmake --install` into a fresh prefix, then run from another folder, as a
// package would be.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/e2e/program_runner.h"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

using testing_support::RunCommand;

// Works in three stages: install and look for the key files, play from an unrelated folder, then
// damage the installed content and expect a refusal. The last stage is needed because a program
// that read its content from elsewhere would pass the first two.
TEST(Install, TheInstalledProgramPlaysOnItsInstalledContentFromAnyFolder) {
    TempDir prefix, elsewhere, data;
    const auto install = RunCommand(std::string(BARRAGE_CMAKE) + " --install " + BARRAGE_BUILD_DIR +
                                    " --prefix " + prefix.str());
    ASSERT_EQ(install.status, 0) << install.out;
    const fs::path program = prefix.path() / "bin" / "barrage";
    ASSERT_TRUE(fs::is_regular_file(program));
    for (const char* file :
         {"share/barrage/content/project.json", "share/barrage/content/scenes/Gameplay.json",
          "share/applications/barrage.desktop", "share/icons/hicolor/scalable/apps/barrage.svg",
          "share/doc/barrage/copyright"})
        EXPECT_TRUE(fs::is_regular_file(prefix.path() / file)) << file;

    // No content option is passed in any run here, so the program has to find its content by
    // itself, and the changed working folder rules out a path relative to it.
    const std::string cd = "cd " + elsewhere.str() + " && ";
    const auto play =
        RunCommand(cd + program.string() + " --headless --autoplay --seed 3 --seconds 20 --log-level warn" +
                   " --data-dir " + data.str());
    EXPECT_EQ(play.status, 0) << play.out;
    const auto outbox =
        RunCommand(program.string() + " outbox dump --log-level off --data-dir " + data.str());
    // A recorded level start shows that a level really began, which exit status 0 alone would not.
    EXPECT_NE(outbox.out.find("level_start"), std::string::npos) << outbox.out;

    // The installed copy is the one read: spoil it and the program names it.
    { std::ofstream(prefix.path() / "share/barrage/content/project.json") << "{ not json"; }
    const auto spoiled =
        RunCommand(cd + program.string() + " --headless --frames 1 --data-dir " + data.str());
    EXPECT_EQ(spoiled.status, 2) << spoiled.out;
    // The message must hold the path under the fresh prefix, which ties the failure to the
    // installed copy.
    EXPECT_NE(spoiled.out.find((prefix.path() / "share/barrage/content").string()), std::string::npos)
        << spoiled.out;
}

}  // namespace
