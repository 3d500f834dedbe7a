/*
 * Builds small folder trees under a temporary root and checks which content path the search
 * returns. The parameterised cases show the preference order: the installed share folder, then a
 * content folder beside the program, then the source tree's path passed in as the fallback. The
 * plain tests cover a file in the folder's place and the program's own path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/content_location.h"
#include "tests/e2e/program_runner.h"

namespace fs = std::filesystem;

namespace {

struct Layout {
    const char* name;
    std::vector<const char*> folders;  // made under the root
    const char* expected;              // relative to the root; "built" for the source tree
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Layout.
void PrintTo(const Layout& l, std::ostream* os) {
    *os << l.name;
}

class ContentLocationTest : public ::testing::TestWithParam<Layout> {};

TEST_P(ContentLocationTest, TheFirstFolderThatExistsWins) {
    testing_support::TempDir root;
    for (const char* f : GetParam().folders) fs::create_directories(root.path() / f);
    const fs::path built = root.path() / "src" / "content";
    // The barrage file is never created, so the result cannot depend on it existing.
    const fs::path found = frontend::FindContentDir(root.path() / "prefix" / "bin" / "barrage", built);
    // A std::string makes the == below compare text rather than pointers.
    const std::string expected = GetParam().expected;
    EXPECT_EQ(found, expected == "built" ? built : root.path() / expected);
}

// The names become test name suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ContentLocationTest,
    ::testing::Values(
        Layout{"Installed",
               {"prefix/bin", "prefix/share/barrage/content", "src/content"},
               "prefix/share/barrage/content"},
        Layout{"InstalledBeatsBesideTheBinary",
               {"prefix/share/barrage/content", "prefix/bin/content"},
               "prefix/share/barrage/content"},
        Layout{"BesideTheBinary", {"prefix/bin/content", "src/content"}, "prefix/bin/content"},
        Layout{"BuildTree", {"prefix/bin", "src/content"}, "built"},
        // Nothing anywhere: the source tree's path, so the error says where content was expected.
        Layout{"Nowhere", {}, "built"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ContentLocation, AFileNamedLikeTheFolderIsNotTaken) {
    testing_support::TempDir root;
    // Only the parent is made, leaving the last name free for a plain file.
    fs::create_directories(root.path() / "prefix/share/barrage");
    { std::ofstream(root.path() / "prefix/share/barrage/content") << "not a folder"; }
    const fs::path built = root.path() / "src" / "content";
    EXPECT_EQ(frontend::FindContentDir(root.path() / "prefix/bin/barrage", built), built);
}

TEST(ContentLocation, ThisProgramKnowsItsOwnFile) {
    const fs::path self = frontend::ExecutablePath();
    ASSERT_FALSE(self.empty());
    EXPECT_TRUE(fs::is_regular_file(self));
}

}  // namespace
