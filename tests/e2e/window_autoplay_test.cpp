// The autoplay driver in a window: it plays there as it does headless, beside the pointer input.
#include <gtest/gtest.h>

#include "tests/e2e/program_runner.h"

using testing_support::RunProgram;
using testing_support::TempDir;

namespace {

TEST(WindowAutoplay, StartsPlayInAWindow) {
    TempDir data;
    // SDL's offscreen video driver gives a real window loop without a display. The GL driver behind
    // it leaves a few allocations at exit that are not ours, so leak checks are off for this run.
    auto run = RunProgram(
        "--autoplay --mute --seconds 6 --log-level warn --data-dir " + data.str(),
        "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" ");
    if (run.status == 2 && (run.out.find("no display") != std::string::npos ||
                            run.out.find("renderer cannot start") != std::string::npos))
        GTEST_SKIP() << "no window possible here: " << run.out;
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string outbox = RunProgram("outbox dump --log-level off --data-dir " + data.str()).out;
    EXPECT_NE(outbox.find(R"("call": "LevelStart")"), std::string::npos)
        << "the driver never tapped: " << outbox;
}

}  // namespace
