/*
 * Checks scene events, the lists of calls that a button runs when pressed. A call names a target
 * object, a component type, an operation and an argument; UiTarget records what reaches it, and
 * the engine's failure count shows what went wrong. The first tests build events in code and
 * invoke them directly or through a button. The fixture's tests load them from JSON instead,
 * covering errors found at load time and how references are carried over when a template is
 * instantiated.
 */
#include <gtest/gtest.h>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/scene_event.h"
#include "engine/ui/ui_input.h"
#include "tests/engine/content_fixture.h"
#include "tests/engine/ui_fixture.h"
#include "tests/engine/ui_target_component.h"

using testing_support::kScreen;
using testing_support::UiTarget;

namespace {

using Calls = std::vector<std::string>;

// Covers each kind of argument an operation of UiTarget takes, including none. Invoke returns how
// many calls succeeded, and the calls run in the order they were added.
TEST(UiSceneEvent, CallsEachOperationWithItsArgument) {
    engine::Engine e;
    auto& holder = e.CreateObject("Holder");
    auto& target = e.CreateObject("Target").AddComponent<UiTarget>();
    auto& picked = e.CreateObject("Picked");
    engine::SceneEvent event;
    const std::pair<const char*, engine::OperationArg> calls[] = {
        {"Ping", {}},
        {"Count", 3},
        {"Scale", 0.5f},
        {"Scale", 2},  // a whole number for a float
        {"Flag", true},
        {"Say", std::string("hi")},
        {"Pick", engine::Ref<engine::Object>(&picked)},
    };
    for (const auto& [op, arg] : calls) event.Add({&target.object(), "UiTestTarget", op, arg});

    auto& source = holder.AddComponent<UiTarget>();
    EXPECT_EQ(event.Invoke(&source), 7);
    // The floats are printed by std::to_string, which writes six decimals, hence "scale 0.500000".
    EXPECT_EQ(target.calls, (Calls{"ping", "count 3", "scale 0.500000", "scale 2.000000", "flag on", "say hi",
                                   "pick Picked"}));
    EXPECT_EQ(e.failureCount(), 0u);
}

// Six broken calls stand between two good ones, so the last "count 2" proves that none of them
// stops the list. Each broken call adds one failure and is left out of the returned count: 2
// succeed, 6 fail.
TEST(UiSceneEvent, BrokenCallsAreLoggedAndTheOthersStillRun) {
    engine::Engine e;
    auto& source = e.CreateObject("Source").AddComponent<UiTarget>();
    auto& target = e.CreateObject("Target").AddComponent<UiTarget>();
    auto& bare = e.CreateObject("Bare");
    auto& doomed = e.CreateObject("Doomed");
    doomed.AddComponent<UiTarget>();
    // Destroyed before its call is added, so the event is given a target that is already gone.
    engine::Destroy(doomed);

    engine::SceneEvent event;
    event.Add({&target.object(), "UiTestTarget", "Count", 1});
    event.Add({&doomed, "UiTestTarget", "Ping", {}});                          // target destroyed
    event.Add({nullptr, "UiTestTarget", "Ping", {}});                          // no target at all
    event.Add({&bare, "UiTestTarget", "Ping", {}});                            // no such component there
    event.Add({&target.object(), "UiTestTarget", "Vanish", {}});               // no such operation
    event.Add({&target.object(), "UiTestTarget", "Fail", {}});                 // throws
    event.Add({&target.object(), "UiTestTarget", "Count", std::string("x")});  // wrong kind of argument
    event.Add({&target.object(), "UiTestTarget", "Count", 2});

    EXPECT_EQ(event.Invoke(&source), 2);
    EXPECT_EQ(target.calls, (Calls{"count 1", "count 2"}));
    EXPECT_EQ(e.failureCount(), 6u);
}

TEST(UiSceneEvent, ButtonPressRunsItsEventWithFailuresContained) {
    engine::Engine e;
    testing_support::UiBuilder ui(e);
    auto& target = e.CreateObject("Target").AddComponent<UiTarget>();
    engine::Button& button = ui.AddButton(ui.AddCanvas(), "Go", {});
    button.onClick.Add({&target.object(), "UiTestTarget", "Fail", {}});
    button.onClick.Add({&target.object(), "UiTestTarget", "Ping", {}});
    // The press still counts as taken although the first call throws; the exception stays inside
    // the event and shows up only in the failure count.
    EXPECT_TRUE(engine::PressAt(e, {640, 360}, kScreen));
    EXPECT_EQ(target.calls, (Calls{"ping"}));
    EXPECT_EQ(e.failureCount(), 1u);
}

// Events authored in content: references resolve, and copies of a template call their own objects.
class UiSceneEventContent : public ::testing::Test {
  protected:
    // Gives the message of the load error, or an empty string when the content loads.
    std::string LoadError(const std::string& onClick) {
        try {
            Build(onClick);
        } catch (const engine::ContentError& ex) {
            return ex.what();
        }
        return "";
    }
    // Splices the text in as raw JSON, so a test can pass an array, an object, a string or null as
    // the event. The positions matter: the button is component 2 of child 0, which is where the
    // expected paths /children/0/components/2/onClick come from. Reordering the children or
    // components changes those messages.
    std::unique_ptr<engine::Object> Build(const std::string& onClick) {
        const std::string text = R"({"name": "Panel", "components": [{"type": "Canvas"}], "children": [
            {"name": "Go", "components": [{"type": "RectTransform"}, {"type": "Image"},
                                          {"type": "Button", "onClick": )" +
                                 onClick + R"(}]},
            {"name": "Target", "components": [{"type": "UiTestTarget"}]},
            {"name": "Other"}]})";
        return lib().BuildObject(nlohmann::json::parse(text), "panel.json");
    }
    // Builds the library on first use. The scene file is written first, so it is already in the
    // folder when the library is constructed over it.
    engine::ContentLibrary& lib() {
        if (!lib_) {
            files.Write("scenes/Main.json", R"({"objects": []})");
            lib_ = std::make_unique<engine::ContentLibrary>(files.dir());
        }
        return *lib_;
    }
    // Declared before the library so that the folder outlives it.
    testing_support::TempContent files;
    std::unique_ptr<engine::ContentLibrary> lib_;
};

TEST_F(UiSceneEventContent, CopiesOfATemplateCallTheirOwnTargets) {
    auto tmpl = Build(R"([{"target": {"ref": "Target"}, "component": "UiTestTarget", "operation": "Pick",
                          "argument": {"ref": "Other"}},
                         {"target": {"ref": "Target"}, "component": "UiTestTarget", "operation": "Count",
                          "argument": 3}])");
    engine::Engine e;
    engine::Object& first = e.Instantiate(*tmpl);
    engine::Object& second = e.Instantiate(*tmpl);
    // Both copies put a button at the same place; with the second inactive, the press can only go
    // to the first.
    second.SetActive(false);

    EXPECT_TRUE(engine::PressAt(e, {640, 360}, kScreen));
    // The strings hold names only, and every copy has an "Other", so this cannot tell whose object
    // was picked; the pointer comparison at the end does that.
    EXPECT_EQ(first.FindChild("Target")->GetComponent<UiTarget>()->calls, (Calls{"pick Other", "count 3"}));
    EXPECT_TRUE(second.FindChild("Target")->GetComponent<UiTarget>()->calls.empty());
    EXPECT_TRUE(tmpl->FindChild("Target")->GetComponent<UiTarget>()->calls.empty());
    // The argument points at the copy's own object, not the template's.
    const auto& call = first.FindChild("Go")->GetComponent<engine::Button>()->onClick.calls[0];
    EXPECT_EQ(std::get<engine::Ref<engine::Object>>(call.argument).Get(), first.FindChild("Other"));
}

TEST_F(UiSceneEventContent, LoadFailsOnWhatCanBeCheckedNamingThePath) {
    struct Case {
        const char* onClick;
        const char* expected;
    };
    // Expected texts are fragments of the message. Most include the JSON path down to the faulty
    // member, with the 0 after onClick being the index of the call.
    const Case cases[] = {
        {R"([{"target": {"ref": "Target"}, "component": "UiTestTarget", "operation": "Vanish"}])",
         "panel.json at /children/0/components/2/onClick/0/operation: UiTestTarget has no operation "
         "'Vanish'"},
        {R"([{"target": {"ref": "Target"}, "component": "NoSuchType", "operation": "Ping"}])",
         "at /children/0/components/2/onClick/0/component: unknown component type 'NoSuchType'"},
        {R"([{"target": {"ref": "Other"}, "component": "UiTestTarget", "operation": "Ping"}])",
         "at /children/0/components/2/onClick/0/target: the target 'Other' has no UiTestTarget component"},
        {R"([{"target": {"ref": "Nowhere"}, "component": "UiTestTarget", "operation": "Ping"}])",
         "reference 'Nowhere' names no object"},
        {R"([{"component": "UiTestTarget", "operation": "Ping"}])", "a call needs \"target\""},
        {R"([{"target": {"ref": "Target"}, "component": "UiTestTarget", "operation": "Ping", "argument": [1]}])",
         "at /children/0/components/2/onClick/0/argument: expected no argument"},
        {R"([{"target": {"ref": "Target"}, "component": "UiTestTarget", "operation": "Ping", "when": 1}])",
         "at /children/0/components/2/onClick/0/when: unknown member of a call"},
        {R"("Ping")", "expected an array of calls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onClick);
        // Searches for the fragment, so wording around it may change. An empty result, meaning the
        // content loaded, fails as well.
        EXPECT_NE(LoadError(c.onClick).find(c.expected), std::string::npos) << LoadError(c.onClick);
    }
    // An object with a "calls" array is accepted in place of a bare array, and null stands for an
    // event without calls.
    EXPECT_EQ(LoadError(R"({"calls": []})"), "");
    EXPECT_EQ(LoadError("null"), "");
}

}  // namespace
