// Tween timing, options, pausing and target lifetime, stepped through whole engine frames of 1/60 s.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/tween/tweens.h"

namespace {

using engine::Axis;
using engine::Ease;
using engine::LoopKind;
using engine::Object;
using engine::Tween;

// For values read partway through a tween, where summed frame times leave rounding. End values are
// mostly compared with ==, because a finished tween must land on its target exactly.
constexpr float kTol = 1e-4f;

// gtest builds a new fixture for each test, so engine, tweens and box start fresh. The member
// order is needed: tweens and box are initialized from e, which must therefore be declared first.
class TweenTest : public testing::Test {
  protected:
    engine::Engine e;
    engine::Tweens& tweens = e.tweens();
    Object& box = e.CreateObject("box");

    void Frames(int n) {
        for (int i = 0; i < n; ++i) e.RunFrame();
    }
};

// Counts the callbacks a tween makes.
struct Calls {
    int updates = 0;
    int completes = 0;
    // The callbacks capture this, so a Calls object has to stay in place for as long as its tween
    // can still call back. The tween is returned so the handle can be kept.
    Tween Watch(Tween t) {
        return t.OnUpdate([this] { ++updates; }).OnComplete([this] { ++completes; });
    }
};

TEST_F(TweenTest, MoveReachesItsTargetExactlyAtItsDurationAndCompletesOnce) {
    Calls calls;
    const glm::vec3 to(3.0f, -1.5f, 0.25f);
    calls.Watch(tweens.LocalMoveTo(box, to, 0.5f));  // 30 frames
    EXPECT_EQ(tweens.Count(), 1u);
    EXPECT_TRUE(tweens.IsTweening(box));

    Frames(15);
    // 15 of 30 frames is half of 3, which also pins linear as the ease used when none is set.
    EXPECT_NEAR(box.transform().localPosition.x, 1.5f, kTol);
    Frames(14);
    EXPECT_EQ(calls.completes, 0);
    EXPECT_NE(box.transform().localPosition, to);

    Frames(1);
    EXPECT_EQ(box.transform().localPosition, to);
    // The finishing frame counts as an update too: 30 frames give 30 updates, and the completion
    // comes on top of the last one.
    EXPECT_EQ(calls.updates, 30);
    EXPECT_EQ(calls.completes, 1);
    EXPECT_FALSE(tweens.IsTweening(box));
    EXPECT_EQ(tweens.Count(), 0u);

    Frames(5);
    EXPECT_EQ(calls.completes, 1);
    EXPECT_EQ(calls.updates, 30);
}

// Each row starts one kind of tween on a child whose parent is moved, scaled by 2 and turned by 45
// degrees, so mixing up local and world space would miss the target. The lambdas capture nothing,
// which lets them convert to plain function pointers.
TEST_F(TweenTest, EachPropertyEndsOnItsTarget) {
    struct Case {
        const char* name;
        Tween (*start)(engine::Tweens&, Object&);
        void (*check)(const Object&);
    };
    const Case cases[] = {
        {"world position under a moved, scaled parent",
         [](engine::Tweens& t, Object& o) {
             return t.MoveTo(o, {4, 5, 6}, 0.25f);
         },
         [](const Object& o) {
             const glm::vec3 p = o.transform().position();
             EXPECT_NEAR(p.x, 4, kTol);
             EXPECT_NEAR(p.y, 5, kTol);
             EXPECT_NEAR(p.z, 6, kTol);
         }},
        {"one local axis leaves the others alone",
         [](engine::Tweens& t, Object& o) { return t.LocalMoveAxisTo(o, Axis::Y, 10.0f, 0.25f); },
         [](const Object& o) { EXPECT_EQ(o.transform().localPosition, glm::vec3(1, 10, 3)); }},
        {"local scale", [](engine::Tweens& t, Object& o) { return t.ScaleTo(o, 1.25f, 0.25f); },
         [](const Object& o) { EXPECT_EQ(o.transform().localScale, glm::vec3(1.25f)); }},
        {"local rotation",
         [](engine::Tweens& t, Object& o) {
             return t.LocalRotateTo(o, {-90, 30, 0}, 0.25f);
         },
         [](const Object& o) {
             EXPECT_EQ(o.transform().localRotation, engine::QuatFromEuler({-90, 30, 0}));
         }},
        {"world rotation under a turned parent",
         [](engine::Tweens& t, Object& o) {
             return t.RotateTo(o, {0, 200, 0}, 0.25f);
         },
         [](const Object& o) {
             const float d =
                 std::fabs(glm::dot(o.transform().rotation(), engine::QuatFromEuler({0, 200, 0})));
             // A quaternion and its negation are the same rotation, so the dot product may come
             // out as 1 or -1; the absolute value accepts both.
             EXPECT_NEAR(d, 1.0f, kTol);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object& parent = e.CreateObject("parent");
        parent.transform().localPosition = {10, 0, 0};
        parent.transform().localScale = glm::vec3(2.0f);
        parent.transform().localRotation = engine::QuatFromEuler({0, 45, 0});
        Object& child = parent.AddChild("child");
        child.transform().localPosition = {1, 2, 3};
        Calls calls;
        calls.Watch(c.start(tweens, child));
        // 0.25 s is 15 frames, so the tween completes before this iteration's Calls goes out of
        // scope.
        Frames(15);
        EXPECT_EQ(calls.completes, 1);
        c.check(child);
    }
}

TEST_F(TweenTest, RotationTakesTheShortestWay) {
    tweens.LocalRotateTo(box, {0, 350, 0}, 0.5f);
    Frames(15);
    // Halfway from yaw 0 to yaw 350 the short way is yaw -5, not 175.
    EXPECT_NEAR(box.transform().localEulerAngles().y, 355.0f, 0.01f);
}

TEST_F(TweenTest, DelayWaitsThenStartsFromTheValueAtThatMoment) {
    Calls calls;
    calls.Watch(tweens.LocalMoveAxisTo(box, Axis::X, 10.0f, 0.5f).SetDelay(0.2f));  // 12 + 30 frames
    Frames(6);
    box.transform().localPosition.x = 4.0f;  // moved while the tween waits
    Frames(5);
    EXPECT_EQ(calls.updates, 0);
    Frames(1);  // the delay ends: it starts from 4, not from 0
    // The start value is read on frame 12 with no time left over for the tween, so the box is
    // still at 4.
    EXPECT_NEAR(box.transform().localPosition.x, 4.0f, kTol);
    Frames(15);
    // Halfway through the 30 frames from 4 to 10: 4 + 6 * 0.5 = 7. Starting from the old 0 would
    // give 5.
    EXPECT_NEAR(box.transform().localPosition.x, 7.0f, kTol);
    Frames(14);
    EXPECT_EQ(calls.completes, 0);
    Frames(1);
    EXPECT_EQ(calls.completes, 1);
    EXPECT_EQ(box.transform().localPosition.x, 10.0f);
}

TEST_F(TweenTest, ADelayEndingMidFrameGivesTheRestOfThatFrameToTheTween) {
    tweens.LocalMoveAxisTo(box, Axis::X, 10.0f, 0.25f).SetDelay(0.125f);  // 7.5 frames
    Frames(8);
    // After 8 frames the 7.5 frame delay has left half a frame for a tween of 15 frames, hence 0.5
    // / 15 of the way to 10. Dropping the remainder would leave the box at 0.
    EXPECT_NEAR(box.transform().localPosition.x, 10.0f * (0.5f / 15.0f), kTol);
}

TEST_F(TweenTest, LoopsRestartOrYoyoForTheirCount) {
    struct Sample {
        int frame;
        float x;
    };
    struct Case {
        const char* name;
        int count;
        LoopKind kind;
        int completeFrame;
        std::vector<Sample> samples;  // passes of 0.2 s (12 frames) from 0 to 1
    };
    // Frame 15 is 3 frames into the second pass, a quarter of the way: restart reads 0.25 there,
    // while yoyo is coming back down and reads 0.75. An even yoyo count ends at the start value
    // and an odd one at the target.
    const Case cases[] = {
        {"restart twice", 2, LoopKind::Restart, 24, {{6, 0.5f}, {15, 0.25f}, {21, 0.75f}, {24, 1.0f}}},
        {"yoyo twice: up and back", 2, LoopKind::Yoyo, 24, {{6, 0.5f}, {15, 0.75f}, {21, 0.25f}, {24, 0.0f}}},
        {"yoyo three times ends up", 3, LoopKind::Yoyo, 36, {{15, 0.75f}, {27, 0.25f}, {36, 1.0f}}},
        {"a count of 0 is one pass", 0, LoopKind::Yoyo, 12, {{6, 0.5f}, {12, 1.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object& o = e.CreateObject(c.name);
        Calls calls;
        calls.Watch(tweens.LocalMoveAxisTo(o, Axis::X, 1.0f, 0.2f).SetLoops(c.count, c.kind));
        int frame = 0;
        for (const Sample& s : c.samples) {
            // Sample frames are counted from the start of the tween, so only the difference from
            // the last sample is stepped.
            Frames(s.frame - frame);
            frame = s.frame;
            EXPECT_NEAR(o.transform().localPosition.x, s.x, kTol) << "at frame " << s.frame;
            // Checked at each sample, so a completion fired at the end of an inner pass fails as
            // well as a missing one at the end.
            EXPECT_EQ(calls.completes, frame >= c.completeFrame ? 1 : 0) << "at frame " << s.frame;
        }
        EXPECT_EQ(o.transform().localPosition.x, c.samples.back().x);  // exact at the end
    }
}

TEST_F(TweenTest, EndlessLoopsNeverComplete) {
    Calls calls;
    calls.Watch(tweens.ScaleTo(box, 2.0f, 0.1f).SetLoops(-1, LoopKind::Yoyo).SetEase(Ease::SinusoidalInOut));
    // 600 frames are 100 passes of 6 frames each. The sinusoidal ease does not overshoot, so the
    // scale has to stay between its two ends throughout.
    Frames(600);
    EXPECT_EQ(calls.completes, 0);
    EXPECT_EQ(calls.updates, 600);
    EXPECT_TRUE(tweens.IsTweening(box));
    EXPECT_GE(box.transform().localScale.x, 1.0f);
    EXPECT_LE(box.transform().localScale.x, 2.0f);
}

TEST_F(TweenTest, SpeedBasedReadsTheDurationAsUnitsPerSecond) {
    Calls calls;
    box.transform().localPosition = {1, 0, 0};
    // 9 units at 45 per second: 0.2 s, measured from where the box is when the delay ends.
    calls.Watch(tweens.MoveTo(box, {10, 0, 0}, 45.0f).SetSpeedBased().SetDelay(0.1f));  // 6 + 12 frames
    Frames(5);
    box.transform().localPosition = {-8, 0, 0};  // 18 units away now: 0.4 s
    // From -8 the trip takes 24 frames after the 6 of the delay, 30 in total, and this stops at
    // frame 29. Had the distance been measured when the tween was made, it would have completed by
    // frame 18.
    Frames(24);
    EXPECT_EQ(calls.completes, 0);
    Frames(1);
    EXPECT_EQ(calls.completes, 1);
    EXPECT_EQ(box.transform().position(), glm::vec3(10, 0, 0));

    // Rotations count degrees: 90 at 360 per second is 0.25 s.
    Calls turn;
    turn.Watch(tweens.LocalRotateTo(box, {0, 90, 0}, 360.0f).SetSpeedBased());
    Frames(14);
    EXPECT_EQ(turn.completes, 0);
    Frames(1);
    EXPECT_EQ(turn.completes, 1);
}

// Covers a running tween, an endless one and one not yet stepped on the same target, with a tween
// on another object to show that the pause reaches no further than its target.
TEST_F(TweenTest, PausingATargetStopsAllItsTweensForGood) {
    Object& other = e.CreateObject("other");
    Calls move, scale, queued, untouched;
    move.Watch(tweens.LocalMoveTo(box, {5, 0, 0}, 0.5f));
    scale.Watch(tweens.ScaleTo(box, 3.0f, 0.5f).SetLoops(-1));
    untouched.Watch(tweens.ScaleTo(other, 3.0f, 0.5f));
    Frames(10);
    const glm::vec3 pausedAt = box.transform().localPosition;
    queued.Watch(tweens.LocalMoveTo(box, {0, 9, 0}, 0.1f));  // made this frame, not yet stepped

    tweens.PauseAll(box);
    EXPECT_FALSE(tweens.IsTweening(box));
    // The one left belongs to other. The paused tweens are gone from the count at once, without
    // waiting for a frame.
    EXPECT_EQ(tweens.Count(), 1u);
    Frames(60);
    EXPECT_EQ(box.transform().localPosition, pausedAt);
    EXPECT_EQ(move.updates, 10);
    // Counts cannot be negative, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(move.completes + scale.completes + queued.completes + queued.updates, 0);
    EXPECT_EQ(untouched.completes, 1);

    // A tween made after the pause runs normally.
    Calls after;
    after.Watch(tweens.LocalMoveTo(box, {0, 0, 0}, 0.1f));
    Frames(6);
    EXPECT_EQ(after.completes, 1);
}

// A stop made during the update has to take effect before the completion that would follow in the
// same step. The three rows reach that point through the target, the handle and the object's
// destruction.
TEST_F(TweenTest, StoppingFromInsideACallbackPreventsTheCompletion) {
    struct Case {
        const char* name;
        void (*stop)(engine::Tweens&, Object&, Tween&);
    };
    const Case cases[] = {
        {"pause the target", [](engine::Tweens& t, Object& o, Tween&) { t.PauseAll(o); }},
        {"kill the handle", [](engine::Tweens&, Object&, Tween& h) { h.Kill(); }},
        {"destroy the target", [](engine::Tweens&, Object& o, Tween&) { engine::Destroy(o); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object& o = e.CreateObject(c.name);
        int completes = 0;
        // Declared before the chain because the update callback captures it by reference. It is
        // assigned before a frame runs, so the callback finds the real handle.
        Tween handle;
        engine::Tweens& t = tweens;
        // With no length, the first update is also the last, so the completion would come right
        // after the callback that stops the tween.
        handle = tweens.ScaleTo(o, 2.0f, 0.0f)
                     .OnUpdate([&t, &o, &handle, &c] { c.stop(t, o, handle); })
                     .OnComplete([&completes] { ++completes; });
        Frames(3);
        EXPECT_EQ(completes, 0);
        EXPECT_FALSE(handle.IsActive());
    }
    EXPECT_EQ(tweens.Count(), 0u);
}

TEST_F(TweenTest, DestroyingTheTargetEndsItsTweensQuietly) {
    Object& parent = e.CreateObject("parent");
    Object& child = parent.AddChild("child");
    int number = 0;
    Calls move, fade, count;
    move.Watch(tweens.LocalMoveTo(child, {1, 1, 1}, 0.5f));
    fade.Watch(tweens.FadeTo(
        child, [] { return 1.0f; }, [](float) {}, 0.0f, 0.5f));
    // The first argument ties the tween to an object's lifetime even though the value lives
    // elsewhere: destroying the parent must end this tween too. Other tests pass nullptr for a
    // number that belongs to no object.
    count.Watch(tweens.NumberTo(
        &parent, [] { return 0.0f; }, [&number](float v) { number = int(v); }, 100, 1));
    Frames(5);
    const Tween queued = tweens.ScaleTo(child, 2.0f, 0.1f);
    e.Destroy(parent);  // takes the child with it
    // Long enough to outlast the longest tween, which runs for 1 s, so one that survived its
    // target would have completed by now.
    Frames(60);
    EXPECT_EQ(move.updates, 5);
    EXPECT_EQ(move.completes + fade.completes + count.completes, 0);
    EXPECT_FALSE(queued.IsActive());
    EXPECT_EQ(tweens.Count(), 0u);
    // Losing the target is a normal end, not an error: neither the tweens nor the engine may
    // record a failure.
    EXPECT_EQ(tweens.failureCount(), 0u);
    EXPECT_EQ(e.failureCount(), 0u);
}

TEST_F(TweenTest, NumberTweenGoesThroughTheGetterAndSetter) {
    float value = 10.0f;
    std::vector<float> seen;
    int gets = 0;
    Calls calls;
    calls.Watch(tweens.NumberTo(
        nullptr, [&] { return ++gets, value; },
        [&](float v) {
            value = v;
            seen.push_back(v);
        },
        40.0f, 0.25f));
    EXPECT_EQ(gets, 0);  // read when it starts, not when made
    Frames(15);
    // The start is read once and kept. The setter changes the same variable each frame, so reading
    // it again would bend the curve.
    EXPECT_EQ(gets, 1);
    ASSERT_EQ(seen.size(), 15u);
    // One frame of 15 over a range of 30 adds 2, giving 12; after seven frames the value is 10 +
    // 30 * 7 / 15 = 24.
    EXPECT_NEAR(seen[0], 12.0f, kTol);
    EXPECT_NEAR(seen[6], 24.0f, kTol);
    EXPECT_EQ(seen.back(), 40.0f);
    EXPECT_EQ(calls.completes, 1);
}

TEST_F(TweenTest, FadeKeepsTheAlphaInRangeWhenTheEaseOvershoots) {
    float alpha = 0.2f;
    float highest = 0.0f;
    tweens
        .FadeTo(
            box, [&] { return alpha; },
            [&](float a) {
                alpha = a;
                highest = std::max(highest, a);
            },
            1.0f, 0.5f)
        .SetEase(Ease::BackOut);
    Frames(30);
    // BackOut runs past its end before settling. The highest alpha handed to the setter is exactly
    // 1, so the limit is applied before the setter and not left to it.
    EXPECT_EQ(highest, 1.0f);
    EXPECT_EQ(alpha, 1.0f);
}

// The hit flash: snap to 0 with a zero-length fade, then fade up and back down.
TEST_F(TweenTest, ZeroLengthTweenAppliesBeforeTheNextOneReadsItsStart) {
    float alpha = 0.7f;
    auto get = [&] { return alpha; };
    auto set = [&](float a) { alpha = a; };
    bool hidden = false;
    // Both fades are made before a frame runs, and the order matters: the first must set 0 before
    // the second reads its start. Otherwise the second would start from 0.7, and its yoyo would
    // end there instead of at 0.
    tweens.FadeTo(box, get, set, 0.0f, 0.0f);
    tweens.FadeTo(box, get, set, 0.4f, 0.2f).SetLoops(2, LoopKind::Yoyo).OnComplete([&] { hidden = true; });
    Frames(12);
    // Frame 12 is the turning point between the two passes, where the alpha peaks at 0.4.
    EXPECT_NEAR(alpha, 0.4f, kTol);
    Frames(11);
    EXPECT_FALSE(hidden);
    Frames(1);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(alpha, 0.0f);
}

TEST_F(TweenTest, TweensMadeInCallbacksJoinTheNextStep) {
    int secondDone = 0;
    int numberSets = 0;
    bool made = false;
    tweens.LocalMoveTo(box, {1, 0, 0}, 0.5f)
        .OnUpdate([&] {
            // The update runs each frame, so the flag keeps it from making a new number tween
            // every time.
            if (made) return;
            made = true;
            tweens.NumberTo(
                nullptr, [] { return 0.0f; }, [&](float) { ++numberSets; }, 1.0f, 10.0f);
            // A tween made in a callback is counted at once, even though its first step waits for
            // the next frame.
            EXPECT_EQ(tweens.Count(), 2u);
        })
        .OnComplete([&] {
            // Chained on the same target as it completes.
            tweens.LocalMoveTo(box, {1, 2, 0}, 0.1f).OnComplete([&] { ++secondDone; });
            EXPECT_TRUE(tweens.IsTweening(box));
        });
    Frames(1);
    EXPECT_EQ(numberSets, 0);  // not stepped in the walk that made it
    Frames(1);
    EXPECT_EQ(numberSets, 1);
    Frames(28);
    // Frame 30 completes the first move and makes the chained one, which has not moved the box
    // yet. Its 6 frames are 31 to 36, so it is still running after the next five.
    EXPECT_EQ(box.transform().localPosition, glm::vec3(1, 0, 0));
    Frames(5);
    EXPECT_EQ(secondDone, 0);
    Frames(1);
    EXPECT_EQ(secondDone, 1);
    EXPECT_EQ(box.transform().localPosition, glm::vec3(1, 2, 0));
}

// The two failures are treated differently: an update callback that throws is logged each time and
// its tween still completes, while a setter that throws ends its tween.
TEST_F(TweenTest, AFailingCallbackIsLoggedAndTheTweenGoesOn) {
    int completes = 0;
    tweens.ScaleTo(box, 2.0f, 0.1f)
        .OnUpdate([] { throw std::runtime_error("update broke"); })
        .OnComplete([&] { ++completes; });
    float setterCalls = 0;
    // Throws an int, so handling only std::exception would let it escape from the frame.
    tweens.NumberTo(
        &box, [] { return 0.0f; }, [&](float) { ++setterCalls, throw 42; }, 1.0f, 1.0f);
    Frames(10);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(box.transform().localScale, glm::vec3(2.0f));
    EXPECT_EQ(setterCalls, 1);  // a broken setter ends its tween after one try
    // Six updates of the 0.1 s scale tween, plus the single setter call.
    EXPECT_EQ(tweens.failureCount(), 6u + 1u);
    EXPECT_EQ(tweens.Count(), 0u);
}

// Two groups: the first four calls are refused and give back an inactive handle, while the later
// ones replace the bad value with a usable one and still run.
TEST_F(TweenTest, BadArgumentsAreLoggedAndNothingBreaks) {
    const float nan = std::nanf("");
    const glm::vec3 start = box.transform().localPosition;
    EXPECT_FALSE(tweens.LocalMoveTo(box, {nan, 0, 0}, 1.0f).IsActive());
    EXPECT_FALSE(tweens.ShakePosition(box, 1.0f, 2.0f, 5, nan).IsActive());
    EXPECT_FALSE(tweens
                     .NumberTo(
                         nullptr, nullptr, [](float) {}, 1.0f, 1.0f)
                     .IsActive());
    EXPECT_FALSE(tweens.LocalMoveAxisTo(box, static_cast<Axis>(7), 1.0f, 1.0f).IsActive());
    EXPECT_EQ(tweens.Count(), 0u);

    Calls negative, zeroSpeed, badEase;
    negative.Watch(tweens.ScaleTo(box, 2.0f, -1.0f).SetDelay(nan));  // both read as 0
    // A speed of 0 would never arrive, and dividing by it gives no usable duration. The tween must
    // still complete instead of hanging.
    zeroSpeed.Watch(tweens.LocalMoveTo(e.CreateObject("a"), {5, 0, 0}, 0.0f).SetSpeedBased());
    Object& b = e.CreateObject("b");
    badEase.Watch(tweens.LocalMoveAxisTo(b, Axis::X, 1.0f, 0.5f)
                      .SetEase(static_cast<Ease>(999))
                      .SetLoops(2, static_cast<LoopKind>(5)));
    Frames(15);
    EXPECT_EQ(negative.completes, 1);
    EXPECT_EQ(zeroSpeed.completes, 1);
    EXPECT_NEAR(b.transform().localPosition.x, 0.5f, kTol);  // linear, restart
    EXPECT_EQ(box.transform().localPosition, start);
    // Four refused calls, then negative duration, NaN delay, zero speed, unknown ease and unknown
    // loop kind: 4 + 5 = 9.
    EXPECT_EQ(tweens.failureCount(), 9u);  // each bad argument logged once
}

}  // namespace
