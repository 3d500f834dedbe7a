// Exact replays through the program: a recorded autoplay run played back headless gives the same
// outbox, save and summary; a replay that cannot be played the same way is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/e2e/program_runner.h"

namespace fs = std::filesystem;
using testing_support::RunProgram;
using testing_support::TempDir;

namespace {

// A file that cannot be opened reads as an empty string; no error is raised here.
std::string Read(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What one run left behind, held as text so that two runs can be compared with plain string
// equality.
struct Played {
    std::string outbox, store, summary;
};

Played What(const fs::path& data, const fs::path& summary) {
    const std::string where = " --log-level off --data-dir " + data.string();
    // Frame times are wall-clock measurements, the one part of a summary a replay cannot repeat.
    nlohmann::json s = nlohmann::json::parse(Read(summary), nullptr, false);
    // erase by key throws on anything but an object, hence the check for a summary that could not
    // be parsed.
    if (s.is_object()) s.erase("frameTimes");
    // The databases are compared through the program's own dumps, not byte by byte. The summary is
    // printed again with one value to a line, which keeps a mismatch readable.
    return {RunProgram("outbox dump" + where).out, RunProgram("store dump" + where).out, s.dump(1)};
}

// GoogleTest calls the set-up and tear-down once for each suite, so the refusal cases, which
// derive from this class, make a recording of their own. The tests share the recorded files and
// must not change them.
class Replays : public testing::Test {
  protected:
    // One recorded autoplay run, shared by the cases.
    static void SetUpTestSuite() {
        // The folder has to exist before the command is put together, because replay() builds its
        // path from dir.
        dir = new TempDir();
        const auto run =
            RunProgram("--headless --autoplay --seed 9 --seconds 90 --log-level warn --record " +
                       replay().string() + " --summary " + (dir->path() / "recorded.json").string() +
                       " --data-dir " + (dir->path() / "recorded").string());
        ASSERT_EQ(run.status, 0) << run.out;
    }
    static void TearDownTestSuite() { delete dir; }
    static fs::path replay() { return dir->path() / "run.replay"; }
    static TempDir* dir;
};
TempDir* Replays::dir = nullptr;

TEST_F(Replays, APlayedBackRunLeavesTheSameOutboxSaveAndSummary) {
    TempDir data;
    const fs::path summary = data.path() / "replayed.json";
    // The replay saves into a subfolder that does not exist yet, as a folder already holding a
    // save would be refused.
    const auto run = RunProgram("--headless --log-level warn --replay " + replay().string() + " --summary " +
                                summary.string() + " --data-dir " + (data.path() / "save").string());
    ASSERT_EQ(run.status, 0) << run.out;
    const Played recorded = What(dir->path() / "recorded", dir->path() / "recorded.json");
    const Played replayed = What(data.path() / "save", summary);
    // Two empty outboxes would also be equal, so this first makes sure that the recorded run
    // reached a level.
    EXPECT_NE(recorded.outbox.find("level_start"), std::string::npos);
    EXPECT_EQ(replayed.outbox, recorded.outbox);
    EXPECT_EQ(replayed.store, recorded.store);
    EXPECT_EQ(replayed.summary, recorded.summary);
}

TEST_F(Replays, WithoutADataFolderAReplayPlaysOnAFreshOneAndLeavesNoneOfTheDefaultsTouched) {
    TempDir home;
    // Both variables point at the same empty folder, so a default data folder derived from either
    // would show up there. The info level lets the log name the temporary folder looked for below.
    const auto run = RunProgram("--headless --log-level info --replay " + replay().string(),
                                "HOME=" + home.str() + " XDG_DATA_HOME=" + home.str() + " ");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("barrage-replay-"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(home.path() / "barrage"));
}

// One refused replay. The name both selects the set-up branch in the test and becomes part of the
// test's name.
struct Refusal {
    const char* name;
    const char* expected;  // in the one line printed
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter; otherwise
// it would show the struct's raw bytes.
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

class ReplayRefusals : public Replays, public testing::WithParamInterface<Refusal> {};

TEST_P(ReplayRefusals, ExitWithOneLineAndPlayNothing) {
    TempDir work;
    // A std::string makes the comparisons below go by content and not by pointer.
    const std::string name = GetParam().name;
    fs::path file = replay();
    std::string extra;
    if (name == "OneByteOfContentChanged") {
        fs::copy(BARRAGE_CONTENT_DIR, work.path() / "content", fs::copy_options::recursive);
        // A trailing space leaves the JSON's meaning as it was, so the change can be noticed only
        // by looking at the file's bytes.
        std::ofstream(work.path() / "content" / "project.json", std::ios::app) << " ";
        extra = " --content " + (work.path() / "content").string();
    } else if (name == "ADataFolderWithASave") {
        // Setting one key is enough to create a save in the folder that the replay is then pointed
        // at.
        ASSERT_EQ(
            RunProgram("store set Coins 5 --log-level off --data-dir " + (work.path() / "save").string())
                .status,
            0);
    } else if (name == "CutShort") {
        file = work.path() / "cut.replay";
        std::string text = Read(replay());
        std::ofstream(file) << text.substr(0, text.size() / 2);
    } else if (name == "NotAReplay") {
        file = work.path() / "other.replay";
        std::ofstream(file) << "{\"hello\":1}\n";
    } else if (name == "AnotherVersion") {
        file = work.path() / "old.replay";
        std::string text = Read(replay());
        const size_t at = text.find("\"version\":\"");
        ASSERT_NE(at, std::string::npos);
        // The 11 characters replaced are the key, the colon and the opening quote. A recorded
        // version 1.2 would thus become 0.0.0-1.2, and the rest of the file stays valid.
        text.replace(at, 11, "\"version\":\"0.0.0-");
        std::ofstream(file) << text;
    }
    const auto run = RunProgram("--headless --replay " + file.string() + extra + " --data-dir " +
                                (work.path() / "save").string());
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find(GetParam().expected), std::string::npos) << run.out;
    // The excepted case made its store itself. In the other cases the refusal has to come before a
    // store is created.
    if (name != "ADataFolderWithASave") {
        EXPECT_FALSE(fs::exists(work.path() / "save" / "store.db"));
    }
}

// The lambda turns each case's name into the test's suffix, so names must keep to letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayRefusals,
    testing::Values(Refusal{"OneByteOfContentChanged", "was made with other content"},
                    Refusal{"AnotherVersion", "was made by barrage 0.0.0-"},
                    Refusal{"ADataFolderWithASave", "holds one: give an empty --data-dir"},
                    Refusal{"CutShort", "replay"}, Refusal{"NotAReplay", "is not a replay"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ReplayOptions, AReplayTakesNoAutoplay) {
    // The replay file is not created by this test: the message has to be about the two options,
    // not about a file that cannot be opened.
    const auto run = RunProgram("--headless --autoplay --replay x.replay");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("no --autoplay"), std::string::npos) << run.out;
}

}  // namespace
