// The UI animation components: small stages of plain objects for each component's rules, and the
// authored gameplay scene for where they are attached.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/tween/tweens.h"
#include "engine/ui/text.h"
#include "game/interface/assign_multiple_scale_on_start.h"
#include "game/interface/assign_position_on_start.h"
#include "game/interface/assign_scale_on_start.h"
#include "game/interface/fps_display.h"
#include "game/interface/on_enable_disable.h"
#include "game/interface/tween_animation_system.h"
#include "game/interface/ui_manager.h"
#include "tests/engine/ui_target_component.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace {

using Calls = std::vector<std::string>;

// A bare engine without content, so nothing runs but what a test builds. The usual order is to
// make an inactive object, add the component, set its fields, then activate it. Enabling is what
// starts an animation, so fields set after activation would come too late for the first play.
class UiAnimationTest : public ::testing::Test {
  protected:
    // An inactive object, so that a component added to it wakes and is enabled on activation.
    engine::Object& Make(const std::string& name) {
        engine::Object& o = engine.CreateObject(name);
        o.SetActive(false);
        return o;
    }
    void RunFor(double seconds) {
        // The sum of many frame times can end a hair below the target; the tolerance of 1e-9 stops
        // that from costing one more frame, so 0.25 s at 1/60 s stays 15 frames.
        const double until = engine.time().now + seconds - 1e-9;
        while (engine.time().now < until) engine.RunFrame();
    }
    engine::Tweens& tweens() { return engine.tweens(); }

    engine::Engine engine;
};

// One row per way of animating: what is attached, and the value it moves.
struct AnimatedCase {
    // More than a label: the test below reads from its first word which object the row moves.
    const char* name;
    // Called while host is inactive. The loops ignore target and animate host; the one-shots are
    // given target.
    std::function<void(engine::Object& host, engine::Object& target)> attach;
    std::function<glm::vec3(const engine::Object&)> read;
};

glm::vec3 ScaleOf(const engine::Object& o) {
    return o.transform().localScale;
}
glm::vec3 PositionOf(const engine::Object& o) {
    return o.transform().localPosition;
}
glm::vec3 AnglesOf(const engine::Object& o) {
    return o.transform().localEulerAngles();
}

const AnimatedCase kAnimated[] = {
    {"TweenAnimationSystem scale",
     [](engine::Object& host, engine::Object&) {
         auto& c = host.AddComponent<game::TweenAnimationSystem>();
         c.enableScaleAnimation = true;
         c.Scale = glm::vec3(2.0f);
     },
     ScaleOf},
    {"TweenAnimationSystem position",
     [](engine::Object& host, engine::Object&) {
         auto& c = host.AddComponent<game::TweenAnimationSystem>();
         c.enablePositionAnimation = true;
         c.LocalPosition = true;
         c.Movement = glm::vec3(0.0f, 5.0f, 0.0f);
     },
     PositionOf},
    {"TweenAnimationSystem rotation",
     [](engine::Object& host, engine::Object&) {
         auto& c = host.AddComponent<game::TweenAnimationSystem>();
         c.enableRotationAnimation = true;
         c.Rotation_ = glm::vec3(0.0f, 0.0f, 40.0f);
     },
     AnglesOf},
    {"AssignScaleOnStart",
     [](engine::Object& host, engine::Object& target) {
         auto& c = host.AddComponent<game::AssignScaleOnStart>();
         c.ObjToScale = &target;
         c.OnEnableBool = true;
         // speed is a length in seconds, not a rate, so the pop has used only a quarter of its
         // time when the test hides its host.
         c.speed = 1.0f;
     },
     ScaleOf},
    {"AssignMultipleScaleOnStart",
     [](engine::Object& host, engine::Object& target) {
         auto& c = host.AddComponent<game::AssignMultipleScaleOnStart>();
         c.ObjToScale = {&target};
         c.OnEnableBool = true;
         c.speed = 1.0f;
     },
     ScaleOf},
    {"AssignPositionOnStart",
     [](engine::Object& host, engine::Object& target) {
         auto& c = host.AddComponent<game::AssignPositionOnStart>();
         c.ObjToMove = &target;
         c.PosEnd = glm::vec3(10.0f, 0.0f, 0.0f);
         c.OnEnableBool = true;
         c.speed = 1.0f;
     },
     PositionOf},
};

TEST_F(UiAnimationTest, EachAnimationStartsWhenEnabledAndIsThrownAwayWhenDisabled) {
    for (const AnimatedCase& c : kAnimated) {
        SCOPED_TRACE(c.name);
        engine::Object& host = Make(std::string(c.name) + " host");
        engine::Object& separate = engine.CreateObject(std::string(c.name) + " target");
        c.attach(host, separate);
        // The loops animate their own object; the one-shots the element they are given, which
        // stays active when their own object is hidden.
        const bool own = std::string(c.name).starts_with("TweenAnimationSystem");
        engine::Object& target = own ? host : separate;
        // Adding the component to an inactive object must not start anything by itself.
        EXPECT_FALSE(tweens().IsTweening(target));

        host.SetActive(true);
        EXPECT_TRUE(tweens().IsTweening(target));
        // Read after activation, because a one-shot has by then put its element at the start
        // value, which may differ from where it was.
        const glm::vec3 started = c.read(target);
        RunFor(0.25);
        const glm::vec3 moving = c.read(target);
        EXPECT_GT(glm::distance(moving, started), 1e-3f) << "the animation runs";

        host.SetActive(false);
        EXPECT_FALSE(tweens().IsTweening(target));
        const glm::vec3 left = c.read(target);
        RunFor(0.25);
        EXPECT_EQ(c.read(target), left) << "nothing moves it once its component is disabled";
        if (own) {
            EXPECT_LT(glm::distance(left, started), 1e-4f) << "a loop goes back to its rest pose";
        }

        host.SetActive(true);
        EXPECT_TRUE(tweens().IsTweening(target)) << "showing it again starts again";
        // The row ends hidden again, so that its tweens do not run on through the rows after it.
        host.SetActive(false);
    }
}

TEST_F(UiAnimationTest, LoopsRunForeverEachWithItsOwnKindAndDelay) {
    engine::Object& parent = engine.CreateObject("Parent");
    parent.transform().localPosition = glm::vec3(5.0f, 0.0f, 0.0f);
    engine::Object& o = Make("Looping");
    // With false the object keeps its local position of zero, which the first check below relies
    // on, and so stands at the parent's x of 5 in the world.
    o.SetParent(&parent, false);
    auto& loops = o.AddComponent<game::TweenAnimationSystem>();
    // One pass lasts half a second. Both loops share this length, while the delay set below holds
    // back the position alone.
    loops.speed = 0.5f;
    loops.enableScaleAnimation = true;
    loops.Scale = glm::vec3(2.0f);
    loops.ScaleLoopType = engine::LoopKind::Yoyo;
    loops.enablePositionAnimation = true;  // the world position, so from the parent's frame
    loops.Movement = glm::vec3(5.0f, 4.0f, 0.0f);
    loops.PositionLoopType = engine::LoopKind::Restart;
    loops.PositionDelay = 0.2f;
    o.SetActive(true);

    RunFor(0.1);
    EXPECT_EQ(o.transform().localPosition, glm::vec3(0.0f)) << "the position waits for its delay";
    RunFor(0.4);
    // 0.5 s in, the scale has finished its way up from 1 to 2; the yoyo then takes the next half
    // second to bring it back.
    EXPECT_NEAR(o.transform().localScale.x, 2.0f, 1e-4f);
    RunFor(0.5);
    EXPECT_NEAR(o.transform().localScale.x, 1.0f, 1e-4f) << "yoyo: back again";
    // At 1.0 s the position has run 0.8 s since its delay: one pass of 0.5 s and 0.3 s of the
    // next, which is 0.6 of the way to 4, or 2.4. A frame moves it by about 0.13, so the tolerance
    // of 0.15 allows for one frame either way.
    EXPECT_NEAR(o.transform().localPosition.y, 2.4f, 0.15f) << "a second pass, from the start again";
    RunFor(10.0);
    EXPECT_TRUE(tweens().IsTweening(o));

    // Each play adds its loops beside the running ones; a stop freezes the object where it is.
    const size_t running = tweens().Count();
    loops.PlayAnimation();
    // One more scale loop and one more position loop; the count covers the whole engine, where
    // nothing else is animated.
    EXPECT_EQ(tweens().Count(), running + 2);
    RunFor(0.1);
    loops.StopAnimation();
    const glm::vec3 frozen = o.transform().localScale;
    RunFor(0.3);
    EXPECT_FALSE(tweens().IsTweening(o));
    EXPECT_EQ(o.transform().localScale, frozen);
}

TEST_F(UiAnimationTest, PlayOnEnableOffWaitsForAnEvent) {
    engine::Object& o = Make("Still");
    auto& loops = o.AddComponent<game::TweenAnimationSystem>();
    loops.PlayOnEnable = false;
    loops.enableScaleAnimation = true;
    loops.Scale = glm::vec3(2.0f);
    o.SetActive(true);
    EXPECT_FALSE(tweens().IsTweening(o));
    EXPECT_TRUE(engine::InvokeOperation(loops, "PlayAnimation"));
    EXPECT_TRUE(tweens().IsTweening(o));
}

// Both cases restart the pop 0.3 s in. The first pop would have ended at 0.1 + 0.5 = 0.6 s; the
// second ends at 0.3 + 0.6 = 0.9 s. The checks at 0.8 s and 1.0 s fall on either side of that end,
// so an event from the first pop would show up as an early call.
TEST_F(UiAnimationTest, APopStartedAgainMidWayRestartsAndOnlyTheLastOneFiresItsEvent) {
    struct Case {
        const char* name;
        std::function<void(engine::Object& host, game::AssignScaleOnStart&)> again;
    };
    const Case cases[] = {
        {"shown again",
         [](engine::Object& host, game::AssignScaleOnStart&) {
             // Hidden and shown with no frame between, so the restart comes from the enabling
             // alone.
             host.SetActive(false);
             host.SetActive(true);
         }},
        {"called again",
         [](engine::Object&, game::AssignScaleOnStart& pop) { pop.AssignPosition(pop.ObjToScale.Get()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& listener = engine.CreateObject("Listener").AddComponent<testing_support::UiTarget>();
        engine::Object& title = engine.CreateObject("Title");
        engine::Object& host = Make("Host");
        auto& pop = host.AddComponent<game::AssignScaleOnStart>();
        pop.ObjToScale = &title;
        pop.OnEnableBool = true;
        pop.ScaleStart = glm::vec3(0.2f);
        pop.speed = 0.5f;
        pop.Delay = 0.1f;
        // This easing runs past its end value before settling, so the scale can be above 1 on the
        // way; the exact check for 1 comes after the end.
        pop.SpeedType = engine::Ease::BackOut;
        pop.OnComplete_.Add({&listener.object(), "UiTestTarget", "Ping", {}});
        host.SetActive(true);
        EXPECT_EQ(title.transform().localScale, glm::vec3(0.2f));
        RunFor(0.05);
        EXPECT_EQ(title.transform().localScale, glm::vec3(0.2f)) << "it waits for its delay";
        RunFor(0.25);
        EXPECT_GT(title.transform().localScale.x, 0.3f);

        c.again(host, pop);
        EXPECT_EQ(title.transform().localScale, glm::vec3(0.2f)) << "back to the start";
        RunFor(0.5);
        EXPECT_TRUE(listener.calls.empty()) << "the first pop never completes";
        RunFor(0.2);
        EXPECT_EQ(title.transform().localScale, glm::vec3(1.0f));
        EXPECT_EQ(listener.calls, Calls{"ping"});
    }
}

TEST_F(UiAnimationTest, PopsFollowOneAnotherDelayFactorApart) {
    engine::Object& host = Make("Row");
    std::vector<engine::Object*> elements;
    auto& pops = host.AddComponent<game::AssignMultipleScaleOnStart>();
    for (int i = 0; i < 4; ++i) {
        elements.push_back(&engine.CreateObject(std::string("E").append(std::to_string(i))));
        pops.ObjToScale.emplace_back(elements.back());
    }
    // Element i starts at initialDelay + i * DelayFactor; for the last one that is 0.2 + 3 * 0.1 =
    // 0.5 s.
    pops.initialDelay = 0.2f;
    pops.DelayFactor = 0.1f;
    pops.speed = 1.0f;
    pops.OnEnableBool = true;
    host.SetActive(true);
    // Halfway between the starts at 0.2, 0.3, 0.4 and 0.5 s, the elements begun so far.
    const std::pair<double, int> checks[] = {{0.15, 0}, {0.25, 1}, {0.35, 2}, {0.45, 3}, {0.55, 4}};
    double at = 0.0;
    for (const auto& [time, begun] : checks) {
        RunFor(time - at);
        at = time;
        // Elements are created at scale 1, yet at 0.15 s all four must read zero: the row sets
        // every element to zero ahead of its turn, not when the turn comes. Once begun, an element
        // is above zero.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(elements[i]->transform().localScale.x > 0.0f, i < begun)
                << "element " << i << " at " << time;
    }
}

TEST_F(UiAnimationTest, ASlideGoesFromItsStartToItsEnd) {
    struct Case {
        const char* name;
        glm::vec3 start, end;
        float delay;
    };
    for (const Case& c : {Case{"defaults", glm::vec3(0.0f), glm::vec3(0.0f), 0.0f},
                          Case{"up from below", {0, -100, 0}, {0, 50, 0}, 0.1f}}) {
        SCOPED_TRACE(c.name);
        engine::Object& element = engine.CreateObject("Element");
        // Away from both the start and the end of either case, so the check at 0.05 s shows that
        // the slide placed the element itself.
        element.transform().localPosition = glm::vec3(3.0f, 4.0f, 0.0f);
        engine::Object& host = Make("Host");
        auto& slide = host.AddComponent<game::AssignPositionOnStart>();
        slide.ObjToMove = &element;
        slide.OnEnableBool = true;
        slide.PosStart = c.start;
        slide.PosEnd = c.end;
        slide.delay = c.delay;
        host.SetActive(true);
        RunFor(0.05);
        // In the second case 0.05 s is still inside the delay of 0.1 s; in the first, start and
        // end are equal, so the time does not matter.
        EXPECT_EQ(element.transform().localPosition, c.start);
        RunFor(1.0);
        EXPECT_EQ(element.transform().localPosition, c.end);
    }
}

TEST_F(UiAnimationTest, WithoutOnEnableBoolNothingMovesUntilCalled) {
    engine::Object& element = engine.CreateObject("Element");
    engine::Object& host = Make("Host");
    auto& pop = host.AddComponent<game::AssignScaleOnStart>();
    pop.ObjToScale = &element;
    host.SetActive(true);
    EXPECT_FALSE(tweens().IsTweening(element));
    EXPECT_EQ(element.transform().localScale, glm::vec3(1.0f));
    EXPECT_TRUE(engine::InvokeOperation(pop, "AssignPosition", engine::Ref<engine::Object>(&element)));
    EXPECT_TRUE(tweens().IsTweening(element));
}

// The events run during SetActive itself, in the order they were added, so the calls can be
// checked without running a frame.
TEST_F(UiAnimationTest, OnEnableDisableFiresItsEventsInOrder) {
    auto& listener = engine.CreateObject("Listener").AddComponent<testing_support::UiTarget>();
    engine::Object& host = Make("Host");
    auto& hooks = host.AddComponent<game::OnEnableDisable>();
    hooks.OnEnableAction.Add({&listener.object(), "UiTestTarget", "Count", 1});
    hooks.OnEnableAction.Add({&listener.object(), "UiTestTarget", "Count", 2});
    hooks.OnDisableAction.Add({&listener.object(), "UiTestTarget", "Say", std::string("off")});
    host.SetActive(true);
    EXPECT_EQ(listener.calls, (Calls{"count 1", "count 2"}));
    host.SetActive(false);
    EXPECT_EQ(listener.calls, (Calls{"count 1", "count 2", "say off"}));
    host.SetActive(true);
    EXPECT_EQ(listener.calls, (Calls{"count 1", "count 2", "say off", "count 1", "count 2"}));
    EXPECT_EQ(engine.failureCount(), 0u);
}

// The frame rate over the whole run: frames since start over game time since start.
class FpsDisplayTest : public ::testing::Test {
  protected:
    engine::Text& AddDisplay(engine::Engine& e, bool shown) {
        // Set before the object is activated, so it is there when the display wakes. Without it
        // the text ends up hidden.
        if (shown) e.services().Set(std::make_shared<game::ShowFrameRate>());
        engine::Object& o = e.CreateObject("Fps");
        o.SetActive(false);
        auto& text = o.AddComponent<engine::Text>();
        o.AddComponent<game::FPSDisplay>().display_Text = &text;
        o.SetActive(true);
        return text;
    }
};

TEST_F(FpsDisplayTest, ShowsTheAverageWhateverTheCurrentFrameTime) {
    struct Case {
        const char* name;
        float fixedStep;
        std::vector<std::pair<int, float>> frames;  // frame count, step (0: the fixed step)
        const char* shown;
    };
    const Case cases[] = {
        {"120 frames in 4 s", 1.0f / 30.0f, {{120, 0.0f}}, "30 FPS"},
        {"the headless step", 1.0f / 60.0f, {{90, 0.0f}}, "60 FPS"},
        {"a slow stretch", 1.0f / 60.0f, {{60, 0.0f}, {60, 0.05f}}, "30 FPS"},  // 120 frames in 1 + 3 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case, because the average reaches back to the start of the run and
        // the fixed step is set when the engine is made.
        engine::Engine e(engine::EngineOptions{1, c.fixedStep});
        engine::Text& text = AddDisplay(e, true);
        for (const auto& [count, step] : c.frames)
            for (int i = 0; i < count; ++i) e.RunFrame(step);
        // In the slow stretch the last frame alone would give 1 / 0.05 = 20 FPS; the average of
        // 120 frames over 4 s gives 30.
        EXPECT_EQ(text.text, c.shown);
        EXPECT_TRUE(text.object().activeSelf());
    }
    // With no frames and no time passed, the answer has to be 0, not the result of dividing by
    // zero.
    EXPECT_EQ(game::FPSDisplay::AverageFrameRate(0, 0.0), 0);
}

TEST_F(FpsDisplayTest, TheTextIsHiddenUnlessTheProgramAsksForIt) {
    engine::Engine e;
    engine::Text& text = AddDisplay(e, false);
    e.RunFrame();
    EXPECT_FALSE(text.object().activeSelf());
}

// Where the authored gameplay scene puts them.
class AuthoredAnimationsTest : public testing_support::GameplaySceneFixture {
  protected:
    void SetUp() override {
        OpenGameplay();
        ui = &Only<game::UIManager>();
    }
    engine::Object& At(const std::string& path) {
        engine::Object* o = engine.scene().Find(path);
        // Throws instead of returning null, so a path that no longer exists ends the test with its
        // name in the message.
        if (!o) throw std::runtime_error("no " + path);
        return *o;
    }
    game::UIManager* ui = nullptr;
};

TEST_F(AuthoredAnimationsTest, TheScreensMoveWhereAPlayerLooks) {
    EXPECT_TRUE(engine.tweens().IsTweening(At("Canvas/MainMenu/TapText"))) << "the tap caption breathes";
    EXPECT_FALSE(At("Canvas/FpsText").activeSelf()) << "no frame rate unless asked";
    engine::Object& swipe = At("Canvas/Tutorial/Swipe");
    ASSERT_TRUE(swipe.activeInHierarchy()) << "the first level shows the swipe hint";
    // The hint may already be moving, so the distance covered in the next half second is measured
    // from here and not from a fixed place.
    const float swipeFrom = swipe.transform().localPosition.x;
    RunFor(0.5);
    EXPECT_GT(swipe.transform().localPosition.x - swipeFrom, 40.0f) << "the swipe hint slides across";
    engine::Object& hand = At("Canvas/Tutorial/Hand");
    hand.SetActive(true);
    RunFor(0.2);
    EXPECT_LT(hand.transform().localScale.x, 0.95f) << "the pointing hand presses";
    hand.SetActive(false);

    Game().gamestate = State::GamePlay;
    Game().LevelComplete(0);
    RunFrames(1);
    engine::Object& title = At("Canvas/LevelComplete/Title");
    EXPECT_LT(title.transform().localScale.x, 1.0f) << "the title pops in";
    // One frame after the award screen appears the title has begun, while the award text is still
    // at zero; a second later both are at full size.
    EXPECT_EQ(At("Canvas/LevelComplete/AwardText").transform().localScale, glm::vec3(0.0f));
    RunFor(1.0);
    EXPECT_EQ(title.transform().localScale, glm::vec3(1.0f));
    EXPECT_EQ(At("Canvas/LevelComplete/AwardText").transform().localScale, glm::vec3(1.0f));
    EXPECT_TRUE(engine.tweens().IsTweening(At("Canvas/LevelComplete/Next"))) << "Next pulses";

    // The screen is shown without a lost game, because only the animations attached to it are in
    // question.
    game::Show(ui->GameOverDailogue, true);
    RunFor(1.0);
    EXPECT_TRUE(engine.tweens().IsTweening(At("Canvas/GameOver/Retry"))) << "Retry pulses";
    EXPECT_EQ(At("Canvas/GameOver/Title").transform().localPosition, glm::vec3(0.0f, 150.0f, 0.0f));
    EXPECT_EQ(engine.failureCount(), 0u);
}

}  // namespace

// The program's --show-fps sets ShowFrameRate on the engine before the first scene; each load of
// the gameplay scene brings a fresh text, which must show too.
class ShownFrameRateTest : public testing_support::GameplaySceneFixture {};

TEST_F(ShownFrameRateTest, TheAuthoredTextShowsTheRateThroughAReload) {
    engine.services().Set(std::make_shared<game::ShowFrameRate>());
    StartGame();
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load == 0 ? "first load" : "after a retry");
        RunFrames(2);
        // Looked up again on every pass, because the retry replaces the scene and the text with
        // it.
        engine::Object* fps = engine.scene().Find("Canvas/FpsText");
        ASSERT_NE(fps, nullptr);
        EXPECT_TRUE(fps->activeInHierarchy());
        // The engine is the same across both loads, so the average also takes in the frames run
        // between them; at a constant step it is 60 all the same.
        EXPECT_EQ(fps->GetComponent<engine::Text>()->text, "60 FPS") << "the headless step is 1/60 s";
        if (load == 0) Retry();
    }
    EXPECT_EQ(engine.failureCount(), 0u);
}
