/*
 * Checks how an Animator plays clips, chooses states, fires events and moves a model, and how its
 * controller is read from JSON. Most tests use a fixture with a model, its "Arm" child, an event
 * receiver and an animator; they fill in the controller through small builders, then run whole
 * frames or call Advance with seconds. Events reach components through operations registered by
 * name, and the receivers note what arrived and in which frame. The last two tests write template
 * files instead and load them through ContentLibrary, looking at the loaded values or at the error
 * text.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/media/animator.h"
#include "tests/engine/content_fixture.h"

namespace {

using engine::AnimationClip;
using engine::AnimationController;
using engine::AnimationEvent;
using engine::AnimationState;
using engine::AnimationTrack;
using engine::Animator;

// Receives the attack events and notes the frame each arrived in.
class EventLog : public engine::Component {
  public:
    // Grows in step with frames: entry i of both belongs to the same event.
    std::vector<std::string> calls;
    std::vector<uint64_t> frames;
    bool fail = false;
    std::vector<std::string>* outside = nullptr;  // a copy of the calls that outlives the log
    void ReadyWeapon() { Note("ReadyWeapon"); }
    void WeaponAttack() { Note("WeaponAttack"); }
    void Note(const char* name) {
        calls.push_back(name);
        if (outside) outside->push_back(name);
        frames.push_back(engine().time().frame);
        // Thrown after the call is noted, so the log still shows that a failing receiver was
        // reached.
        if (fail) throw std::runtime_error("receiver failed");
    }
};
// Events carry just the name of an operation, so these strings tie a clip to the methods. The
// static object registers the type before any test runs.
const engine::Registration<EventLog> kEventLog("TestAnimationEventLog", [](auto& t) {
    t.Operation("ReadyWeapon", &EventLog::ReadyWeapon);
    t.Operation("WeaponAttack", &EventLog::WeaponAttack);
});

// At its first event, adds a new receiver to the model and destroys the one it was given.
class Recruiter : public engine::Component {
  public:
    EventLog* victim = nullptr;
    EventLog* recruit = nullptr;
    void ReadyWeapon() {
        // The pointer doubles as a "done" mark, so that later events add no further receivers.
        if (recruit) return;
        // This changes the model's components while an event is being delivered to them, which is
        // the situation the test is after.
        recruit = &object().AddComponent<EventLog>();
        engine().Destroy(*victim);
    }
};
const engine::Registration<Recruiter> kRecruiter("TestAnimationEventRecruiter", [](auto& t) {
    t.Operation("ReadyWeapon", &Recruiter::ReadyWeapon);
});

// Places the event at a fraction of the clip's length. Just one of the two time fields is set,
// since an event with both is refused when loaded.
AnimationEvent At(const char* operation, float normalized) {
    AnimationEvent e;
    e.operation = operation;
    e.normalizedTime = normalized;
    return e;
}

// Places the event at a fixed time in seconds, whatever the clip's length.
AnimationEvent AtSeconds(const char* operation, float seconds) {
    AnimationEvent e;
    e.operation = operation;
    e.time = seconds;
    return e;
}

// Turns "Arm" about Y from 0 to `degrees` over the clip.
AnimationClip Swing(const char* name, float degrees, float length = 1.0f, bool loop = true) {
    AnimationClip c;
    c.name = name;
    c.length = length;
    c.loop = loop;
    AnimationTrack t;
    t.path = "Arm";
    // Two keys about one axis make a steady turn, so a test can read the time off the yaw: 90
    // degrees over 1 s stands at 45 after 30 frames.
    t.rotations = {{0.0f, engine::QuatFromEuler({0, 0, 0})},
                   {length, engine::QuatFromEuler({0, degrees, 0})}};
    c.tracks.push_back(t);
    return c;
}

// A state that plays `clip` while the integer parameter "Phase" equals `phase`; the trigger is
// optional.
AnimationState Row(const char* name, const char* clip, int phase, const char* trigger = "") {
    return AnimationState{name, clip, "Phase", phase, trigger};
}

float YawOf(const engine::Object& o) {
    return engine::EulerFromQuat(o.transform().localRotation).y;
}

// A model with one animated child and an event receiver, in a live headless engine (1/60 s frames).
class AnimatorModel : public ::testing::Test {
  protected:
    // Members are built in the order written, so the engine has to come before the references to
    // objects living in it.
    engine::Engine world;
    engine::Object& model = world.CreateObject("Model");
    engine::Object& arm = model.AddChild("Arm");
    EventLog& log = model.AddComponent<EventLog>();
    Animator& animator = model.AddComponent<Animator>();

    // Replaces the controller with one clip and one state that names no parameter, so it plays
    // without any SetInteger call.
    void Play(AnimationClip clip) {
        animator.controller.clips = {std::move(clip)};
        // The name is read back from the controller because `clip` has been moved from by now.
        animator.controller.states = {AnimationState{"Only", animator.controller.clips[0].name, "", 0, ""}};
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) world.RunFrame();
    }
};

TEST_F(AnimatorModel, EventFiresOncePerCycleAtItsPointScaledBySpeed) {
    struct Case {
        const char* name;
        float speed;
        float length;
        bool loop;
        AnimationEvent event;
        int frames;
        std::vector<uint64_t> expectedFrames;
    };
    // An event shows up in the first frame at or past its point. At double speed 0.26 s comes
    // after 0.13 s, in frame 8, and a cycle takes 30 frames. At half speed it comes after 0.52 s,
    // in frame 32, and a cycle takes 120. A 0.51 s clip lasts 30.6 frames, so its ends fall in
    // frames 31 and 62.
    const Case cases[] = {
        // 0.26 s into each 1 s cycle: frames 16 (0.267 s), 76, 136.
        {"normalised", 1.0f, 1.0f, true, At("WeaponAttack", 0.26f), 180, {16, 76, 136}},
        {"seconds", 1.0f, 2.0f, true, AtSeconds("WeaponAttack", 0.26f), 240, {16, 136}},
        {"double speed", 2.0f, 1.0f, true, At("WeaponAttack", 0.26f), 90, {8, 38, 68}},
        {"half speed", 0.5f, 1.0f, true, At("WeaponAttack", 0.26f), 180, {32, 152}},
        // A point at 0 fires on entry and at every new cycle; a point at 1 only at each cycle's end.
        {"at start", 1.0f, 0.51f, true, At("WeaponAttack", 0.0f), 62, {1, 31, 62}},
        {"at end", 1.0f, 0.51f, true, At("WeaponAttack", 1.0f), 62, {31, 62}},
        {"once without loop", 1.0f, 0.51f, false, At("WeaponAttack", 1.0f), 120, {31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own engine, so that frame numbers start afresh and nothing carries
        // over; the fixture's world is not run here.
        engine::Engine fresh;
        engine::Object& m = fresh.CreateObject("Model");
        m.AddChild("Arm");
        auto& receiver = m.AddComponent<EventLog>();
        auto& a = m.AddComponent<Animator>();
        AnimationClip clip = Swing("Attack", 90.0f, c.length, c.loop);
        clip.events = {c.event};
        a.controller.clips = {clip};
        a.controller.states = {Row("Attack", "Attack", 0)};
        a.speed = c.speed;
        for (int i = 0; i < c.frames; ++i) fresh.RunFrame();
        EXPECT_EQ(receiver.frames, c.expectedFrames);
        for (const std::string& call : receiver.calls) EXPECT_EQ(call, "WeaponAttack");
    }
}

TEST_F(AnimatorModel, EventsOfOneCycleArriveInTheirOrder) {
    AnimationClip clip = Swing("Attack", 90.0f);
    clip.events = {At("WeaponAttack", 0.7f), At("ReadyWeapon", 0.3f)};  // authored out of order
    Play(clip);
    // 120 frames are two cycles of 1 s, so the pair is heard twice.
    Run(120);
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"ReadyWeapon", "WeaponAttack", "ReadyWeapon", "WeaponAttack"}));
}

TEST_F(AnimatorModel, EventReachesEveryComponentWithTheOperationAndSurvivesAFailingOne) {
    // This log was added to the model first, so its exception comes before the second receiver's
    // turn.
    log.fail = true;
    auto& second = model.AddComponent<EventLog>();
    AnimationClip clip = Swing("Attack", 90.0f);
    clip.events = {At("ReadyWeapon", 0.26f), At("NoSuchOperation", 0.5f)};
    Play(clip);
    // 40 frames reach 0.67 s, past both events and short of a second cycle.
    Run(40);
    EXPECT_EQ(log.calls, std::vector<std::string>{"ReadyWeapon"});
    EXPECT_EQ(second.calls, std::vector<std::string>{"ReadyWeapon"});
    EXPECT_EQ(world.failureCount(), 1u);  // the failing receiver, logged; an unheard event is no failure
}

TEST_F(AnimatorModel, AReceiverAddedByAnEventHearsTheNextOneAndADestroyedOneNoMore) {
    // The order of adding matters: the log and the recruiter hear the event at 0.3 before the
    // victim would.
    auto& recruiter = model.AddComponent<Recruiter>();
    auto& victim = model.AddComponent<EventLog>();  // after the recruiter: destroyed before its turn
    std::vector<std::string> victimCalls;           // the victim's memory goes at the frame's end
    victim.outside = &victimCalls;
    recruiter.victim = &victim;
    AnimationClip clip = Swing("Attack", 90.0f);
    clip.events = {At("ReadyWeapon", 0.3f), At("WeaponAttack", 0.7f)};
    Play(clip);
    // 50 frames reach 0.83 s, past both events within the first cycle.
    Run(50);
    EXPECT_TRUE(victimCalls.empty());
    EXPECT_EQ(log.calls, (std::vector<std::string>{"ReadyWeapon", "WeaponAttack"}));
    ASSERT_NE(recruiter.recruit, nullptr);
    // The recruit joined while the first event was being delivered and must not hear that one,
    // only the next.
    EXPECT_EQ(recruiter.recruit->calls, std::vector<std::string>{"WeaponAttack"});
}

TEST_F(AnimatorModel, HugeSpeedFiresABoundedNumberOfEvents) {
    AnimationClip clip = Swing("Attack", 90.0f, 0.01f);
    clip.events = {At("WeaponAttack", 0.5f)};
    Play(clip);
    // One frame now covers about 16,667 s of a 0.01 s clip, or some 1.7 million cycles. Firing for
    // each of them would stall the frame, so a small cap is expected.
    animator.speed = 1e6f;
    Run(1);
    EXPECT_GT(log.calls.size(), 0u);
    EXPECT_LE(log.calls.size(), 8u);
}

TEST_F(AnimatorModel, KeysInterpolateRotationAndPosition) {
    AnimationClip clip = Swing("Swing", 90.0f, 1.0f, false);
    clip.tracks[0].positions = {{0.0f, {0, 0, 0}}, {1.0f, {0, 2, 0}}};
    Play(clip);
    // Advance moves the animation by seconds without running a frame. A quarter of the way gives
    // 22.5 of 90 degrees and 0.5 of 2 units.
    animator.Advance(0.25f);
    EXPECT_NEAR(YawOf(arm), 22.5f, 1e-3f);
    EXPECT_NEAR(arm.transform().localPosition.y, 0.5f, 1e-5f);
    animator.Advance(5.0f);  // held at the last key without loop
    EXPECT_NEAR(YawOf(arm), 90.0f, 1e-3f);
    EXPECT_NEAR(arm.transform().localPosition.y, 2.0f, 1e-5f);
}

TEST_F(AnimatorModel, DisabledOrStoppedAnimatorLeavesTheModelAlone) {
    AnimationClip clip = Swing("Attack", 90.0f);
    clip.events = {At("WeaponAttack", 0.26f)};
    Play(clip);
    // A disabled animator neither poses the arm nor fires events, though a full cycle's worth of
    // frames goes by.
    animator.SetEnabled(false);
    Run(60);
    EXPECT_EQ(YawOf(arm), 0.0f);
    EXPECT_TRUE(log.calls.empty());

    animator.SetEnabled(true);
    animator.speed = -1.0f;  // plays nothing rather than backwards
    Run(60);
    // Exactly zero: neither the disabled frames nor those at negative speed moved the clip's time.
    EXPECT_EQ(animator.stateTime(), 0.0);
    animator.speed = 1.0f;
    Run(30);
    // 30 frames at normal speed are half of the 90 degree turn, with the event at 0.26 passed
    // once.
    EXPECT_NEAR(YawOf(arm), 45.0f, 1.0f);
    EXPECT_EQ(log.calls.size(), 1u);
}

TEST_F(AnimatorModel, StatesFollowTheIntegerParameter) {
    // The clips end at different angles, so the yaw also tells which one is playing.
    animator.controller.clips = {Swing("Idle", 10.0f), Swing("Run", 20.0f), Swing("Attack", 30.0f)};
    animator.controller.states = {Row("Idle", "Idle", 0, "Reset"), Row("Run", "Run", 2),
                                  Row("Attack", "Attack", 3)};
    struct Step {
        int phase;
        const char* expected;
    };
    // 7 matches no row: the state playing goes on.
    const Step steps[] = {{0, "Idle"}, {3, "Attack"}, {2, "Run"}, {7, "Run"}, {0, "Idle"}};
    for (const Step& s : steps) {
        animator.SetInteger("Phase", s.phase);
        // The parameter is only stored when set; the frame is what chooses the state from it.
        Run(1);
        ASSERT_NE(animator.currentState(), nullptr);
        EXPECT_EQ(animator.currentState()->name, s.expected) << "Phase " << s.phase;
    }
    // A clip change starts the new clip from its beginning.
    animator.SetInteger("Phase", 3);
    Run(30);
    // Half of the 30 degree attack clip, counted from the change of state and not from the time
    // the idle clip had reached.
    EXPECT_NEAR(YawOf(arm), 15.0f, 0.5f);
    EXPECT_NEAR(animator.stateTime(), 0.5, 1e-4);
}

TEST_F(AnimatorModel, TriggerRestartsItsStateOnceAndIsUsedUp) {
    AnimationClip attack = Swing("Attack", 30.0f);
    // An event at 0 fires whenever the clip begins, so the number of calls counts the starts.
    attack.events = {At("ReadyWeapon", 0.0f)};
    animator.controller.clips = {Swing("Idle", 10.0f), attack};
    animator.controller.states = {Row("Idle", "Idle", 0, "Reset"), Row("Attack", "Attack", 3)};
    animator.SetInteger("Phase", 3);
    Run(30);
    ASSERT_EQ(log.calls.size(), 1u);

    // The enemy's reset: Phase 0 with "Reset", then Phase 3 in the same frame: the attack restarts.
    animator.SetInteger("Phase", 0);
    animator.SetTrigger("Reset");
    animator.SetInteger("Phase", 3);
    // When the frame runs, Phase reads 3 as before, so the trigger is the one sign left of the
    // change. Without it the attack would go on from 0.5 s.
    Run(1);
    EXPECT_FALSE(animator.IsTriggerSet("Reset"));
    EXPECT_EQ(animator.currentState()->name, "Attack");
    EXPECT_EQ(log.calls.size(), 2u);
    const double afterRestart = animator.stateTime();
    // Just over one frame of 1/60 s, which is all that may have passed since the restart.
    EXPECT_LT(afterRestart, 0.02);
    Run(10);
    EXPECT_GT(animator.stateTime(), afterRestart);  // not restarted again
    EXPECT_EQ(log.calls.size(), 2u);

    animator.SetTrigger("Unused");  // no state takes it: it waits until reset
    Run(2);
    EXPECT_TRUE(animator.IsTriggerSet("Unused"));
    animator.ResetTrigger("Unused");
    EXPECT_FALSE(animator.IsTriggerSet("Unused"));
}

TEST_F(AnimatorModel, ResetPutsChildrenBackInTheirBindPose) {
    // Turning the arm before the first frame gives a bind pose other than zero, so a reset that
    // merely cleared the rotation would fail.
    arm.transform().localRotation = engine::QuatFromEuler({0, 5, 0});
    Play(Swing("Attack", 90.0f));
    Run(30);
    ASSERT_GT(YawOf(arm), 40.0f);
    animator.Reset();
    EXPECT_NEAR(YawOf(arm), 5.0f, 1e-3f);
    // Reset leaves no state playing; the next frame chooses one again.
    EXPECT_EQ(animator.currentState(), nullptr);
    Run(1);
    EXPECT_EQ(animator.currentState()->name, "Only");
}

TEST_F(AnimatorModel, RootMotionMovesTheModelAlongItsFacingOnlyWhenOn) {
    AnimationClip walk;
    walk.name = "Walk";
    walk.length = 1.0f;
    AnimationTrack root;  // the model's own track: one unit forward per cycle
    // No path is set, so the track applies to the object that carries the animator.
    root.positions = {{0.0f, {0, 0, 0}}, {1.0f, {0, 0, 1}}};
    walk.tracks = {root};
    model.transform().localRotation = engine::QuatFromEuler({0, 90, 0});  // facing +X

    Play(walk);
    animator.Advance(2.5f);  // two and a half cycles, across loop ends
    // The track's forward step is turned by the model's facing and added up over the loop ends:
    // 2.5 cycles give 2.5 units along X, with no jump back when the clip starts over.
    EXPECT_NEAR(model.transform().localPosition.x, 2.5f, 1e-4f);
    EXPECT_NEAR(model.transform().localPosition.z, 0.0f, 1e-4f);

    animator.applyRootMotion = false;
    animator.Advance(1.0f);
    // The further cycle adds nothing once root motion is off.
    EXPECT_NEAR(model.transform().localPosition.x, 2.5f, 1e-4f);
}

TEST_F(AnimatorModel, MissingChildIsSkippedNotFatal) {
    AnimationClip clip = Swing("Attack", 90.0f);
    // No child has this name, so the track has nothing to turn. The clip's event still fires in
    // frame 16, and the missing child does not count as a failure.
    clip.tracks[0].path = "NoSuchBone";
    clip.events = {At("ReadyWeapon", 0.26f)};
    Play(clip);
    Run(20);
    EXPECT_EQ(YawOf(arm), 0.0f);
    EXPECT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(world.failureCount(), 0u);
}

TEST_F(AnimatorModel, CopyStartsAfreshOnItsOwnChildren) {
    Play(Swing("Attack", 90.0f));
    Run(30);
    engine::Object& copy = world.Instantiate(model);
    Run(15);
    // The copy has played 15 frames from zero, a quarter of 90 degrees, while the original stands
    // at 45 frames, or 67.5. A copy that kept the original's time or moved the original's arm
    // would miss these values.
    EXPECT_NEAR(YawOf(*copy.FindChild("Arm")), 22.5f, 1.0f);
    EXPECT_NEAR(YawOf(arm), 67.5f, 1.0f);
}

TEST(AnimatorContent, ControllerLoadsFromATemplate) {
    testing_support::TempContent files;
    files.Write("scenes/Main.json", R"({"objects": []})");
    files.Write("templates/archer.json", R"({"name": "Archer", "children": [{"name": "Arm"}],
      "components": [{"type": "Animator", "speed": 1.5, "applyRootMotion": false, "controller": {
        "clips": [{"name": "Attack", "length": 2, "tracks": [{"path": "Arm",
                     "rotations": [{"time": 0, "rotation": [0, 0, 0]}, {"time": 2, "rotation": [0, 90, 0]}]}],
                   "events": [{"operation": "ReadyWeapon", "normalizedTime": 0.25}]}],
        "states": [{"name": "Attack", "clip": "Attack", "parameter": "Phase", "value": 3}]}}]})");
    engine::ContentLibrary lib(files.dir());
    const auto* a = lib.Template("archer").GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->speed, 1.5f);
    EXPECT_FALSE(a->applyRootMotion);
    ASSERT_EQ(a->controller.clips.size(), 1u);
    const AnimationClip& clip = a->controller.clips[0];
    // The file gives rotations as Euler angles in degrees, which are turned into quaternions on
    // loading.
    EXPECT_NEAR(engine::EulerFromQuat(clip.tracks[0].rotations[1].rotation).y, 90.0f, 1e-3f);
    // A fraction of 0.25 in a clip of 2 s is 0.5 s.
    EXPECT_DOUBLE_EQ(clip.events[0].SecondsIn(clip.length), 0.5);
    EXPECT_EQ(a->controller.states[0].value, 3);
}

// Each controller breaks one rule. The expected text is a piece of the message: the path to the
// faulty element, the reason, or both.
TEST(AnimatorContent, BadControllerFailsTheLoadNamingItsPath) {
    struct Case {
        const char* what;
        const char* controller;
        const char* expected;
    };
    const Case cases[] = {
        {"no length", R"({"clips": [{"name": "A", "length": 0}]})", "controller/clips/0/length"},
        {"keys out of order",
         R"({"clips": [{"name": "A", "tracks": [{"path": "Arm", "rotations": [{"time": 0.5}, {"time": 0.2}]}]}]})",
         "controller/clips/0/tracks/0/rotations/1/time: keys must be in order"},
        {"key past the end", R"({"clips": [{"name": "A", "tracks": [{"positions": [{"time": 3}]}]}]})",
         "tracks/0/positions/0/time"},
        {"event with two points",
         R"({"clips": [{"name": "A", "events": [{"operation": "X", "time": 0.1, "normalizedTime": 0.1}]}]})",
         "controller/clips/0/events/0: an event needs exactly one"},
        {"event without operation", R"({"clips": [{"name": "A", "events": [{"time": 0.1}]}]})",
         "needs the operation"},
        {"event past the end",
         R"({"clips": [{"name": "A", "events": [{"operation": "X", "normalizedTime": 1.5}]}]})",
         "must lie within the clip"},
        {"twin clips", R"({"clips": [{"name": "A"}, {"name": "A"}]})", "two clips are named 'A'"},
        {"unknown clip", R"({"clips": [{"name": "A"}], "states": [{"clip": "B"}]})",
         "controller/states/0: the state names no clip"},
        {"twin rows",
         R"({"clips": [{"name": "A"}], "states": [{"clip": "A", "parameter": "Phase", "value": 1},
                                                  {"clip": "A", "parameter": "Phase", "value": 1}]})",
         "two states are chosen by Phase = 1"},
        {"unknown field", R"({"clips": [{"name": "A", "lenght": 1}]})", "unknown field of AnimationClip"},
    };
    for (const Case& c : cases) {
        testing_support::TempContent files;
        files.Write("scenes/Main.json", R"({"objects": []})");
        // The case supplies the controller alone; the text around it opens and closes the
        // component, the list and the template.
        files.Write(
            "templates/model.json",
            std::string(R"({"components": [{"type": "Animator", "controller": )") + c.controller + "}]}");
        // If the load goes through, this stays empty and both checks below fail, so a fault that
        // is let pass does not go unnoticed.
        std::string error;
        try {
            engine::ContentLibrary lib(files.dir());
        } catch (const engine::ContentError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find("model.json"), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    }
}

}  // namespace
