/*
 * Pins down on which frame a component's coroutines resume and what ends them: running out, being
 * stopped, deactivation of the object, destruction or an exception. Waiter's routines push the
 * current frame number after each wait, so the length of resumedAt counts the resumes and its
 * values date them. The tests start a routine, run some frames and compare.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"

namespace {

// Records the frame at which each step of its routines ran.
class Waiter : public engine::Component {
  public:
    std::vector<uint64_t> resumedAt;
    engine::RoutineHandle handle;

    engine::Routine WaitFor(double seconds, int times = 1) {
        for (int i = 0; i < times; ++i) {
            co_await engine::WaitSeconds{seconds};
            resumedAt.push_back(engine().time().frame);
        }
    }
    // Has no end of its own, so it resumes once for each frame it is alive and stops only from
    // outside.
    engine::Routine EveryFrame() {
        for (;;) {
            co_await engine::WaitFrame{};
            resumedAt.push_back(engine().time().frame);
        }
    }
    engine::Routine Throws() {
        // Waiting first makes the exception come up when the engine resumes the routine, not while
        // it is being started.
        co_await engine::WaitFrame{};
        throw std::runtime_error("routine failed");
    }
};

class CoreRoutine : public ::testing::Test {
  protected:
    Waiter& Make() { return engine.CreateObject("w").AddComponent<Waiter>(); }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) engine.RunFrame();
    }
    engine::Engine engine;  // fixed step 1/60 s
};

TEST_F(CoreRoutine, WaitsEndOnTheFirstFrameAfterTheirTime) {
    // With frames ending at multiples of 1/60 s, 0.02 s is not over at frame 1 (0.0167 s) but is
    // at frame 2 (0.0333 s). A wait of exactly 1/60 s counts as over at frame 1.
    struct Case {
        double seconds;
        uint64_t expectedFrame;  // started before frame 1
    };
    // 0 s: the next frame; 0.01 s: the first frame after it; 0.5 s at 1/60 s a frame: frame 30.
    for (const Case c : {Case{0.0, 1}, Case{0.01, 1}, Case{1.0 / 60.0, 1}, Case{0.02, 2}, Case{0.5, 30}}) {
        // A new engine for each case, so the frame count starts afresh.
        engine::Engine e;
        auto& w = e.CreateObject("w").AddComponent<Waiter>();
        w.handle = w.StartRoutine(w.WaitFor(c.seconds));
        // Ten frames more than the longest wait needs, so a second resume would show in the count.
        for (int i = 0; i < 40; ++i) e.RunFrame();
        ASSERT_EQ(w.resumedAt.size(), 1u) << c.seconds;
        EXPECT_EQ(w.resumedAt[0], c.expectedFrame) << c.seconds;
        EXPECT_FALSE(w.handle.running());
    }
}

TEST_F(CoreRoutine, ZeroWaitStartedInAFrameResumesNextFrame) {
    auto& w = Make();
    Run(3);
    // Started after frame 3. Each zero wait still costs a frame, so three in a row resume at 4, 5
    // and 6 and not all at 4.
    w.handle = w.StartRoutine(w.WaitFor(0.0, 3));
    Run(3);
    EXPECT_EQ(w.resumedAt, (std::vector<uint64_t>{4, 5, 6}));
}

TEST_F(CoreRoutine, StoppingEndsItAndStoppingAgainDoesNothing) {
    auto& w = Make();
    w.handle = w.StartRoutine(w.EveryFrame());
    Run(2);
    // The check goes through a copy, so it does not depend on what StopRoutine does to the handle
    // it is given.
    engine::RoutineHandle copy = w.handle;
    w.StopRoutine(w.handle);
    EXPECT_FALSE(copy.running());
    Run(2);
    EXPECT_EQ(w.resumedAt.size(), 2u);
    w.StopRoutine(copy);  // stopped handle
    engine::RoutineHandle empty;
    w.StopRoutine(empty);  // empty handle
    auto other = w.StartRoutine(w.WaitFor(0.0));
    Run(1);
    w.StopRoutine(other);  // finished handle
    // Two resumes from the stopped routine and one from the short wait; the stops on dead handles
    // added and removed nothing.
    EXPECT_EQ(w.resumedAt.size(), 3u);
}

TEST_F(CoreRoutine, StoppingAFinishedHandleLeavesOthersRunning) {
    auto& w = Make();
    auto first = w.StartRoutine(w.WaitFor(0.0));
    w.handle = w.StartRoutine(w.EveryFrame());
    Run(2);
    // The first routine ended at frame 1, so this handle must not reach the one still running.
    w.StopRoutine(first);
    Run(2);
    EXPECT_EQ(w.resumedAt.size(), 5u);  // 1 from the first, 4 from the second
}

TEST_F(CoreRoutine, DeactivationEndsRoutinesButDisablingTheComponentDoesNot) {
    auto& w = Make();
    w.handle = w.StartRoutine(w.EveryFrame());
    w.SetEnabled(false);
    Run(2);
    EXPECT_EQ(w.resumedAt.size(), 2u);
    EXPECT_TRUE(w.handle.running());
    w.object().SetActive(false);
    EXPECT_FALSE(w.handle.running());
    // Reactivation does not revive the routine: the count stays at the two resumes made while the
    // component was merely disabled.
    w.object().SetActive(true);
    Run(2);
    EXPECT_EQ(w.resumedAt.size(), 2u);
}

TEST_F(CoreRoutine, DestroyingTheComponentEndsItsRoutines) {
    auto& w = Make();
    w.handle = w.StartRoutine(w.EveryFrame());
    // A copy of its own, because the component holding the other handle is about to go.
    engine::RoutineHandle h = w.handle;
    engine.Destroy(w);
    EXPECT_FALSE(h.running());
    // A routine still resumed in these frames would write to a destroyed Waiter.
    Run(2);
}

TEST_F(CoreRoutine, StartingOnAnInactiveObjectGivesAnEmptyHandle) {
    auto& w = Make();
    w.object().SetActive(false);
    auto h = w.StartRoutine(w.EveryFrame());
    EXPECT_FALSE(h.running());
    // The handle refers to no routine record at all, which says more than that its routine is not
    // running.
    EXPECT_TRUE(h.record().expired());
}

TEST_F(CoreRoutine, AFailureEndsOnlyThatRoutine) {
    auto& w = Make();
    auto bad = w.StartRoutine(w.Throws());
    w.handle = w.StartRoutine(w.EveryFrame());
    Run(3);
    EXPECT_FALSE(bad.running());
    // One failure over three frames: the routine that threw is not resumed again, and the other
    // one gets all three of its resumes.
    EXPECT_EQ(engine.failureCount(), 1u);
    EXPECT_EQ(w.resumedAt.size(), 3u);
}

TEST_F(CoreRoutine, RoutinesResumeAfterFrameCallsAndBeforeLateFrame) {
    struct Order : engine::Component {
        std::vector<std::string> log;
        void Frame() override { log.push_back("frame"); }
        void LateFrame() override { log.push_back("late"); }
        engine::Routine Step() {
            co_await engine::WaitFrame{};
            log.push_back("routine");
        }
    };
    auto& o = engine.CreateObject("o").AddComponent<Order>();
    // Gets the component's opening frame out of the way, so the log cleared next holds just the
    // frame in which the routine resumes.
    engine.RunFrame();  // first frame
    o.log.clear();
    o.StartRoutine(o.Step());
    engine.RunFrame();
    EXPECT_EQ(o.log, (std::vector<std::string>{"frame", "routine", "late"}));
}

}  // namespace
