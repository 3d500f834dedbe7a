// The program on a mutated copy of the authored content: it stops before the first frame with
// status 2 and one line naming the file and the JSON path.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/e2e/program_runner.h"
#include "tests/engine/content_fixture.h"

namespace {

using nlohmann::json;
using testing_support::ContentCopy;
using testing_support::RunProgram;
using testing_support::TempDir;

// Each case gets its own copy of the content, changes one thing in it and runs the program on that
// copy, so an error can only come from that one change. The expected text begins with the JSON
// path, because the copy's folder, and with it the file name in the message, differs from run to
// run.
TEST(ProgramContent, ABadContentFileStopsTheProgramBeforeTheFirstFrame) {
    struct Case {
        const char* what;
        const char* file;
        std::function<void(ContentCopy&)> mutate;
        const char* expected;  // after "<file> at "
    };
    const Case cases[] = {
        {"the UIManager object removed", "scenes/Gameplay.json",
         [](ContentCopy& c) {
             json j = c.Read("scenes/Gameplay.json");
             // The array is rebuilt without the entry named UIManager. The rest of the scene stays
             // valid, so only the check for a missing component can fail.
             json kept = json::array();
             for (const json& o : j["objects"])
                 if (o.value("name", "") != "UIManager") kept.push_back(o);
             j["objects"] = kept;
             c.Write("scenes/Gameplay.json", j);
         },
         "/objects: no active object has a UIManager component"},
        {"a number past a double", "levels/level_2.json",
         [](ContentCopy& c) {
             json j = c.Read("levels/level_2.json");
             // A json number cannot carry -1e400, which lies beyond the range of a double, so a
             // string marks the place and the dumped text is edited. The three replaced characters
             // include both quotes, which leaves a bare number in the file.
             j["components"][0]["NukeGroundHeight"] = "@";
             std::string text = j.dump();
             c.WriteText("levels/level_2.json", text.replace(text.find("\"@\""), 3, "-1e400"));
         },
         "/components/0/NukeGroundHeight: a number out of range"},
        {"an enemy type of 2^40", "levels/level_1.json",
         [](ContentCopy& c) {
             json j = c.Read("levels/level_1.json");
             // 2^40 has all of its low 32 bits clear, so cutting it down to a 32-bit int would
             // give 0, one of the allowed types. The case therefore fails if the range is checked
             // only after narrowing.
             j["components"][0]["EnemiesInformation"][0]["Enemies"][0]["enemyType"] = 1099511627776LL;
             c.Write("levels/level_1.json", j);
         },
         "/components/0/EnemiesInformation/0/Enemies/0/enemyType: expected one of 0, 1, 2, 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContentCopy copy;
        c.mutate(copy);
        TempDir data;
        const auto r = RunProgram("--headless --frames 600 --content " + copy.dir().string() +
                                  " --data-dir " + data.str());
        EXPECT_EQ(r.status, 2) << r.out;
        const std::string start = "barrage: bad content: " + copy.File(c.file) + " at " + c.expected;
        // A match at position 0 means nothing, not even a log line, may come before the message,
        // while further detail may follow it.
        EXPECT_EQ(r.out.rfind(start, 0), 0u) << r.out;
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
        EXPECT_FALSE(std::filesystem::exists(data.path() / "store.db"))
            << "stopped before the store was opened";
    }
}

// This is the control for the test above: the copying itself leaves the content playable, so the
// refusals there are due to the mutations.
TEST(ProgramContent, AnUnchangedCopyOfTheContentPlays) {
    ContentCopy copy;
    TempDir data;
    const auto r =
        RunProgram("--headless --frames 120 --content " + copy.dir().string() + " --data-dir " + data.str());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("scene 'Gameplay' loaded"), std::string::npos) << r.out;
}

}  // namespace
