#include <gtest/gtest.h>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/input/touch_input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/tween/tweens.h"
#include "tests/engine/content_fixture.h"
#include "tests/engine/recording_component.h"

using testing_support::CallLog;

namespace {

// The recorder, plus the swipe it sees when it wakes and starts, a routine that logs each resume,
// a destruction of its own object in its frame call, and the moment its memory goes.
class PhaseRecorder : public testing_support::Recorder {
  public:
    bool destroyInFrame = false;
    ~PhaseRecorder() override { Log("freed"); }
    void Wake() override { Log("wake x=" + Swipe()); }
    void FirstFrame() override { Log("first x=" + Swipe()); }
    void Frame() override {
        Recorder::Frame();
        if (destroyInFrame) engine().Destroy(object());
    }
    engine::Routine EveryFrame() {
        for (;;) {
            co_await engine::WaitFrame{};
            Log("routine");
        }
    }

  private:
    std::string Swipe() const {
        return std::to_string(static_cast<int>(engine().input().GetAxis("Mouse X")));
    }
};
const engine::Registration<PhaseRecorder> kPhaseRecorder("TestPhaseRecorder", [](auto& t) {
    t.Field("label", static_cast<std::string PhaseRecorder::*>(&PhaseRecorder::label));
});

using Log = std::vector<std::string>;

// One frame that has something for every phase: a swipe, a scene load requested the frame before,
// a component that went live since the last frame, two physics steps with a body that lands in a
// trigger volume and on the ground, frame calls (one destroys its object), a routine, a tween and
// late frame calls.
TEST(CoreFrameOrder, OneFrameRunsEveryPhaseInOrder) {
    testing_support::TempContent files;
    files.Write(
        "scenes/Main.json",
        R"({"objects": [{"name": "Old", "components": [{"type": "TestPhaseRecorder", "label": "old"}]}]})");
    files.Write(
        "scenes/Next.json",
        R"({"objects": [{"name": "New", "components": [{"type": "TestPhaseRecorder", "label": "new"}]}]})");
    engine::ContentLibrary lib(files.dir());
    engine::EngineOptions options;
    options.fixedFrameStep = 0.04f;  // two physics steps a frame
    engine::Engine e(options);
    e.SetContent(&lib);

    auto survivor = [&](const std::string& name) -> engine::Object& {
        engine::Object& o = e.CreateObject(name);
        e.SurviveSceneLoads(o);
        return o;
    };
    engine::Object& keeperObject = survivor("Keeper");
    auto& keeper = keeperObject.AddComponent<PhaseRecorder>();
    keeper.label = "keeper";
    auto& doomed = survivor("Doomed").AddComponent<PhaseRecorder>();
    doomed.label = "doomed";
    e.LoadScene("Main");
    e.RunFrame();

    engine::Object& ground = survivor("Ground");
    ground.AddComponent<engine::BoxCollider>().size = {10, 1, 10};  // top at y = 0.5
    engine::Object& zone = survivor("Zone");
    auto& volume = zone.AddComponent<engine::BoxCollider>();
    volume.size = {4, 4, 4};
    volume.isTrigger = true;
    engine::Object& crate = survivor("Crate");
    crate.transform().SetPosition({0, 0.99f, 0});  // just into the ground
    crate.AddComponent<engine::BoxCollider>();
    crate.AddComponent<engine::RigidBody>();
    crate.AddComponent<PhaseRecorder>().label = "crate";

    keeper.StartRoutine(keeper.EveryFrame());
    float value = 0.0f;
    e.tweens()
        .NumberTo(
            &keeperObject, [&] { return value; }, [&](float v) { value = v; }, 1.0f, 10.0f)
        .OnUpdate([&] { keeper.Log("tween"); });
    doomed.destroyInFrame = true;
    e.input().Queue(3.0f, 0.0f);
    e.LoadScene("Next");
    CallLog().clear();

    e.RunFrame();
    EXPECT_EQ(CallLog(), (Log{// 2. scene change, with this frame's swipe already latched (1.)
                              "old:disable", "old:destroy", "old:freed", "new:wake x=3", "new:enable",
                              // 3. first frame of everything that went live since the last frame
                              "crate:first x=3", "new:first x=3",
                              // 4. physics, step one: the crate enters the volume and hits the ground
                              "crate:trigger enter Zone", "crate:collision Ground",
                              // step two: it stays in the volume
                              "crate:trigger stay Zone",
                              // 5. frame calls in creation order; a destruction's calls come at once
                              "keeper:frame", "doomed:frame", "doomed:disable", "doomed:destroy",
                              "crate:frame", "new:frame",
                              // 6. routines, 7. tweens, 8. late frame calls
                              "keeper:routine", "keeper:tween", "keeper:late", "crate:late", "new:late",
                              // 9. what was destroyed goes at the end of the frame
                              "doomed:freed"}));
}

}  // namespace

namespace {

// Logs its frame and late-frame calls; in its frame it may switch other components on or off.
class Switcher : public engine::Component {
  public:
    std::vector<std::string>* log = nullptr;
    std::string name;
    std::vector<engine::Component*> switchOn, switchOff;
    void Frame() override {
        log->push_back(name);
        for (engine::Component* c : switchOn) c->SetEnabled(true);
        for (engine::Component* c : switchOff) c->SetEnabled(false);
        switchOn.clear();
        switchOff.clear();
    }
    void LateFrame() override { log->push_back(name + " late"); }
};

// Frame calls only, no late frame: it is still called every frame.
class FrameOnly : public engine::Component {
  public:
    int frames = 0;
    void Frame() override { ++frames; }
};

}  // namespace

// The walk keeps creation order while components are switched during it: one switched on before
// the caller's place waits for the next frame, one after it is called in this one; one switched
// off is not called; pooled objects switched off cost no call at all.
TEST(CoreFrameOrder, ComponentsSwitchedDuringTheFrameWalkKeepCreationOrder) {
    engine::Engine e;
    std::vector<std::string> log;
    auto make = [&](const char* name) -> Switcher& {
        auto& s = e.CreateObject(name).AddComponent<Switcher>();
        s.log = &log;
        s.name = name;
        return s;
    };
    Switcher& first = make("first");
    Switcher& middle = make("middle");
    Switcher& last = make("last");
    Switcher& gone = make("gone");
    FrameOnly& counted = e.CreateObject("counted").AddComponent<FrameOnly>();
    e.RunFrame();
    first.SetEnabled(false);
    last.SetEnabled(false);
    log.clear();

    middle.switchOn = {&first, &last};
    middle.switchOff = {&gone};
    e.RunFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"middle", "last", "first late", "middle late", "last late"}));

    log.clear();
    e.RunFrame();
    EXPECT_EQ(
        log, (std::vector<std::string>{"first", "middle", "last", "first late", "middle late", "last late"}));

    gone.object().SetActive(false);
    gone.SetEnabled(true);  // on, but its object is inactive
    log.clear();
    e.RunFrame();
    EXPECT_EQ(log.size(), 6u);
    gone.object().SetActive(true);
    log.clear();
    e.RunFrame();
    EXPECT_EQ(log.front(), "first");
    EXPECT_EQ(log[3], "gone");
    EXPECT_EQ(counted.frames, 5);
}
