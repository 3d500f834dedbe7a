/*
 * Pins down when the engine calls a component's wake, enable, first-frame, frame, late, disable
 * and destroy functions, for objects built in code and for trees read from content files. Recorder
 * components append "label:event" lines to the log behind CallLog(), and the tests compare what
 * Take() drains from it with an exact list, so a missing, extra or misplaced call fails. That log
 * lives outside the fixture and outlasts each test, which is why SetUp empties it. The last test
 * stands apart and checks the seeded random generator.
 */
#include <gtest/gtest.h>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "tests/engine/content_fixture.h"
#include "tests/engine/recording_component.h"

using testing_support::CallLog;
using testing_support::Recorder;

namespace {
// The JSON below creates recorders by this name and sets their label through the field listed
// here.
const engine::Registration<Recorder> kRecorder("TestRecorder",
                                               [](auto& t) { t.Field("label", &Recorder::label); });

// Hides its own object when it wakes, as a panel that starts closed does.
class SelfHider : public Recorder {
  public:
    void Wake() override {
        // Logged before hiding, so the wake shows in the log even though no enable follows it.
        Recorder::Wake();
        object().SetActive(false);
    }
};
// Recorder is given as the base, and kTree sets "label" on a TestSelfHider though only Recorder's
// registration lists that field.
const engine::Registration<SelfHider, Recorder> kSelfHider("TestSelfHider");

class CoreLifecycle : public ::testing::Test {
  protected:
    void SetUp() override { CallLog().clear(); }
    // The label is set after AddComponent returns. On an active object wake and enable have
    // already been logged under the default "r" by then; on an inactive one nothing has run yet,
    // so even the wake carries the label.
    Recorder& Add(engine::Object& o, const std::string& label) {
        auto& r = o.AddComponent<Recorder>();
        r.label = label;
        return r;
    }
    // Copies, then clears, so each expectation covers only the calls since the previous Take.
    std::vector<std::string> Take() {
        auto out = CallLog();
        CallLog().clear();
        return out;
    }
    engine::Engine engine;
};

using Log = std::vector<std::string>;

TEST_F(CoreLifecycle, WakeEnableFirstFrameFrameLateInOrder) {
    auto& o = engine.CreateObject("a");
    auto& r = o.AddComponent<Recorder>();
    r.label = "a";
    // Added at run time to an active object: wakes and enables at once (label set after wake).
    EXPECT_EQ(Take(), (Log{"r:wake", "r:enable"}));
    engine.RunFrame();
    EXPECT_EQ(Take(), (Log{"a:first", "a:frame", "a:late"}));
    engine.RunFrame();
    // The first-frame call is not repeated on the second frame.
    EXPECT_EQ(Take(), (Log{"a:frame", "a:late"}));
}

TEST_F(CoreLifecycle, FrameCallsFollowCreationOrder) {
    auto& b = engine.CreateObject("b");
    auto& a = engine.CreateObject("a");
    // The objects are made in the order b, a and the components alternate between them, so 1, 2, 3
    // can only come from the order the components were added in, not from going object by object.
    // Each phase also runs over all components before the next one starts: 3:first comes before
    // 1:frame.
    Add(b, "1");
    Add(a, "2");
    Add(b, "3");
    Take();
    engine.RunFrame();
    engine.RunFrame();
    EXPECT_EQ(Take(),
              (Log{"1:first", "2:first", "3:first", "1:frame", "2:frame", "3:frame", "1:late", "2:late",
                   "3:late", "1:frame", "2:frame", "3:frame", "1:late", "2:late", "3:late"}));
}

TEST_F(CoreLifecycle, ActivationPropagatesToChildren) {
    auto& parent = engine.CreateObject("p");
    auto& child = parent.AddChild("c");
    auto& grandchild = child.AddChild("g");
    Add(child, "c");
    Add(grandchild, "g");
    // The grandchild has already woken here, as Add ran while it was active. That is why its later
    // activation logs only an enable.
    grandchild.SetActive(false);
    Take();

    // The child goes inactive through its parent while its own flag stays true, and that flag is
    // what brings it back when the parent returns.
    parent.SetActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    EXPECT_EQ(Take(), (Log{"c:disable"}));  // the inactive grandchild gets nothing

    engine.RunFrame();
    EXPECT_EQ(Take(), Log{});

    // Only the child comes back: the grandchild's own flag is still off, so it needs its own
    // SetActive.
    parent.SetActive(true);
    EXPECT_EQ(Take(), (Log{"c:enable"}));
    grandchild.SetActive(true);
    EXPECT_EQ(Take(), (Log{"g:enable"}));
}

TEST_F(CoreLifecycle, InactiveComponentWakesOnFirstActivation) {
    auto& o = engine.CreateObject("o");
    o.SetActive(false);
    // No wake yet, so the label is in place before the first call is logged.
    Add(o, "x");
    EXPECT_EQ(Take(), Log{});
    engine.RunFrame();
    EXPECT_EQ(Take(), Log{});
    o.SetActive(true);
    EXPECT_EQ(Take(), (Log{"x:wake", "x:enable"}));
    o.SetActive(false);
    o.SetActive(true);
    EXPECT_EQ(Take(), (Log{"x:disable", "x:enable"}));  // wake runs once
}

TEST_F(CoreLifecycle, DisabledComponentGetsNoFrameCalls) {
    auto& o = engine.CreateObject("o");
    auto& r = Add(o, "x");
    engine.RunFrame();
    Take();
    r.SetEnabled(false);
    engine.RunFrame();
    EXPECT_EQ(Take(), (Log{"x:disable"}));
    r.SetEnabled(true);
    engine.RunFrame();
    // No second x:first, since that call already ran in the frame before the component was
    // disabled.
    EXPECT_EQ(Take(), (Log{"x:enable", "x:frame", "x:late"}));
}

TEST_F(CoreLifecycle, DestructionIsDeferredAndHandlesEmptyAtOnce) {
    auto& o = engine.CreateObject("o");
    auto& child = o.AddChild("c");
    auto& r = Add(child, "c");
    engine::Ref<engine::Object> objRef(&o);
    engine::Ref<Recorder> compRef(&r);
    engine.RunFrame();
    Take();

    // Destroying the parent reaches the child's component too. The references empty and the
    // disable and destroy calls are logged before the next RunFrame, and reading through an empty
    // reference throws instead of touching the object.
    engine.Destroy(o);
    EXPECT_FALSE(objRef);
    EXPECT_FALSE(compRef);
    EXPECT_THROW((void)compRef->label, engine::EmptyRefError);
    EXPECT_EQ(Take(), (Log{"c:disable", "c:destroy"}));
    EXPECT_EQ(engine.scene().FindRoot("o"), nullptr);
    // Only after this frame is the root list checked to be empty; until then the test asks no more
    // than that FindRoot no longer returns the object.
    engine.RunFrame();
    EXPECT_EQ(Take(), Log{});  // no further calls
    EXPECT_TRUE(engine.scene().roots().empty());
}

TEST_F(CoreLifecycle, DestroyingAComponentLeavesItsObject) {
    auto& o = engine.CreateObject("o");
    auto& a = Add(o, "a");
    Add(o, "b");
    engine.RunFrame();
    Take();
    engine.Destroy(a);
    engine.RunFrame();
    EXPECT_EQ(Take(), (Log{"a:disable", "a:destroy", "b:frame", "b:late"}));
    // Read after a frame has passed, when the destroyed component has left the object's list.
    EXPECT_EQ(o.components().size(), 1u);
}

TEST_F(CoreLifecycle, DestroyDuringOwnFrameIsSafe) {
    struct SelfDestroyer : engine::Component {
        // The call destroys the object that owns the running component, so the memory must outlast
        // the call. The Recorder added after it puts a further component of the same object in the
        // path of that frame.
        void Frame() override { engine().Destroy(object()); }
    };
    auto& o = engine.CreateObject("o");
    o.AddComponent<SelfDestroyer>();
    Add(o, "x");
    engine.RunFrame();
    EXPECT_TRUE(engine.scene().roots().empty());
}

TEST_F(CoreLifecycle, FailureInACallIsLoggedAndTheFrameGoesOn) {
    auto& o = engine.CreateObject("o");
    auto& bad = Add(o, "bad");
    // The throwing component was created first, so "good:frame" in the log shows that the walk
    // went on past it. "bad:late" shows that the throw cost the component that one call and not
    // the rest of its frame.
    bad.throwInFrame = true;
    Add(engine.CreateObject("p"), "good");
    engine.RunFrame();
    EXPECT_EQ(engine.failureCount(), 1u);
    const Log log = Take();
    EXPECT_NE(std::find(log.begin(), log.end(), "good:frame"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "bad:late"), log.end());
}

TEST_F(CoreLifecycle, ComponentAddedDuringFrameStartsNextFrame) {
    struct Spawner : engine::Component {
        bool done = false;
        void Frame() override {
            // Without the flag each frame would add another Recorder, and the second Take would
            // hold a new r:wake and r:enable.
            if (done) return;
            done = true;
            auto& r = object().AddComponent<Recorder>();
            r.label = "new";
        }
    };
    engine.CreateObject("o").AddComponent<Spawner>();
    engine.RunFrame();
    // Wake and enable run inside the spawning frame, but even the late call of that frame is held
    // back, so the new component starts with a whole frame.
    EXPECT_EQ(Take(), (Log{"r:wake", "r:enable"}));
    engine.RunFrame();
    EXPECT_EQ(Take(), (Log{"new:first", "new:frame", "new:late"}));
}

// A tree as content authors write it: two components on the root, a child with a grandchild, a
// second child, and an object that hides itself in its wake with a component after it.
constexpr const char* kTree = R"({"name": "Tree",
  "components": [{"type": "TestRecorder", "label": "root1"}, {"type": "TestRecorder", "label": "root2"}],
  "children": [
    {"name": "First", "components": [{"type": "TestRecorder", "label": "first"}],
     "children": [{"name": "Deep", "components": [{"type": "TestRecorder", "label": "deep"}]}]},
    {"name": "Off", "active": false, "components": [{"type": "TestRecorder", "label": "off"}]},
    {"name": "Panel",
     "components": [{"type": "TestSelfHider", "label": "hider"}, {"type": "TestRecorder", "label": "behind"}],
     "children": [{"name": "Button", "components": [{"type": "TestRecorder", "label": "button"}]}]},
    {"name": "Second", "components": [{"type": "TestRecorder", "label": "second"}]}]})";

// Keeps the wake lines only and cuts the five characters of ":wake", so "root1:wake" becomes
// "root1" and other events drop out.
Log Wakes(const Log& log) {
    Log out;
    for (const std::string& line : log)
        if (line.ends_with(":wake")) out.push_back(line.substr(0, line.size() - 5));
    return out;
}

TEST_F(CoreLifecycle, WakeRunsInFileOrderParentsBeforeChildrenComponentsAsListed) {
    testing_support::TempContent files;
    files.Write("templates/tree.json", kTree);
    // Puts the same tree text in a scene, followed by a second root, so loading and instantiation
    // can be held to one expected order. Labels from a file are set before the wake, so the log
    // shows "root1" and not the default "r".
    files.Write("scenes/Main.json", std::string(R"({"objects": [)") + kTree + R"(,
        {"name": "Later", "components": [{"type": "TestRecorder", "label": "later"}]}]})");
    engine::ContentLibrary lib(files.dir());
    engine.SetContent(&lib);
    // The hidden panel's other components and children wake only once it is shown.
    const Log tree{"root1", "root2", "first", "deep", "hider", "second"};
    // "off" is in neither list, because its object is inactive in the file and the test never
    // shows it.
    const Log shown{"behind", "button"};

    engine.LoadScene("Main");
    engine.RunFrame();
    Log expected = tree;
    expected.push_back("later");
    EXPECT_EQ(Wakes(Take()), expected) << "scene load";
    engine.scene().Find("Tree/Panel")->SetActive(true);
    EXPECT_EQ(Wakes(Take()), shown) << "scene load, panel shown";

    // The copy's wakes are taken with no RunFrame in between, so they must have run inside
    // Instantiate. "later" is missing here because it belongs to the scene, not to the template.
    engine::Object& copy = engine.Instantiate(lib.Template("tree"));
    EXPECT_EQ(Wakes(Take()), tree) << "instantiation";
    copy.FindChild("Panel")->SetActive(true);
    EXPECT_EQ(Wakes(Take()), shown) << "instantiation, panel shown";
}

TEST_F(CoreLifecycle, AComponentThatHidesItsObjectInItsWakeLeavesTheRestAsleep) {
    engine::Object& panel = engine.CreateObject("panel");
    // Starting inactive lets all three components be labelled before any of them wakes.
    panel.SetActive(false);
    auto& hider = panel.AddComponent<SelfHider>();
    hider.label = "hider";
    Add(panel, "behind");
    Add(panel.AddChild("button"), "button");
    Take();
    // The hider's wake turns the object off again in the middle of this activation, which must
    // then stop: no enable for the hider, no wake for the two behind it.
    panel.SetActive(true);
    // The hider enables only when the object is next shown; the others wake then.
    EXPECT_EQ(Take(), (Log{"hider:wake"}));
    engine.RunFrame();
    EXPECT_EQ(Take(), Log{});
    // The hider's wake has been used up, so this time the object stays shown. The hider only
    // enables, and the others wake and enable in turn, the panel's components before the child's.
    panel.SetActive(true);
    EXPECT_EQ(Take(), (Log{"hider:enable", "behind:wake", "behind:enable", "button:wake", "button:enable"}));
}

// Equal seeds must stay in step while whole and fractional draws alternate. Whole numbers exclude
// the upper bound, so Range(3, 9) gives 3 to 8; for fractions the test lets the upper bound itself
// occur.
TEST(CoreRandom, SameSeedSameSequenceAndRanges) {
    engine::Random a(7), b(7);
    for (int i = 0; i < 200; ++i) {
        const int x = a.Range(3, 9);
        EXPECT_EQ(x, b.Range(3, 9));
        EXPECT_GE(x, 3);
        EXPECT_LT(x, 9);
        const float f = a.Range(-1.0f, 2.0f);
        EXPECT_EQ(f, b.Range(-1.0f, 2.0f));
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 2.0f);
    }
    // Equal bounds leave no number below the upper one, and the result is the bound itself.
    EXPECT_EQ(a.Range(5, 5), 5);
}

}  // namespace
