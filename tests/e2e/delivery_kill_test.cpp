// The program delivering its analytics is killed while a batch waits for its answer; the next start
// sends every record that was not confirmed, so each arrives at least once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <sstream>

#include "tests/e2e/program_runner.h"
#include "tests/engine/sdk_collector.h"

using testing_support::Collector;
using testing_support::RunProgram;
using testing_support::TempDir;

namespace {

pid_t Start(const std::string& args) {
    const std::string line = std::string("exec ") + BARRAGE_BINARY + " " + args + " >/dev/null 2>&1";
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

TEST(DeliveryKill, AKillInTheMiddleOfABatchLosesNoRecord) {
    TempDir data;
    Collector collector;
    collector.holdRequest = 2;
    const std::string where = " --data-dir " + data.str() + " --analytics-endpoint " + collector.url();
    const pid_t game = Start("--headless --autoplay --seed 5 --seconds 600 --log-level warn" + where);
    ASSERT_GT(game, 0);
    ASSERT_TRUE(collector.WaitForHeld(60.0));
    const size_t beforeKill = collector.ids().size();
    kill(game, SIGKILL);
    int raw = 0;
    waitpid(game, &raw, 0);
    EXPECT_TRUE(WIFSIGNALED(raw));
    collector.Release();

    // The next start (one frame) delivers the rest before it exits.
    const auto next = RunProgram("--headless --frames 1 --log-level warn" + where);
    ASSERT_EQ(next.status, 0) << next.out;
    std::istringstream dump(RunProgram("outbox dump --log-level off --data-dir " + data.str()).out);
    size_t records = 0;
    for (std::string line; std::getline(dump, line);) ++records;

    const auto ids = collector.ids();
    const std::set<std::string> unique(ids.begin(), ids.end());
    ASSERT_GT(records, 0u);
    EXPECT_EQ(unique.size(), records);
    const std::string source = ids.front().substr(0, ids.front().find('-'));
    for (size_t id = 1; id <= records; ++id)
        EXPECT_TRUE(unique.count(source + "-" + std::to_string(id))) << id;
    // The batch held at the kill was never confirmed, so it came again.
    EXPECT_GT(ids.size(), unique.size());
    EXPECT_GT(beforeKill, 0u);
    std::cout << "records " << records << ", received " << ids.size() << ", duplicates "
              << ids.size() - unique.size() << ", requests " << collector.requests() << "\n";
}

}  // namespace
