#include <gtest/gtest.h>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/media/line_renderer.h"
#include "engine/media/renderer.h"
#include "tests/engine/content_fixture.h"

namespace {

// An interface no registration knows of.
struct Tracked {
    virtual ~Tracked() = default;
    int id = 0;
};
class Probe : public engine::Component, public Tracked {};
class SpecialProbe : public Probe {};
class UnlistedProbe : public Probe {};  // a subclass of a registered type, itself not registered

const engine::Registration<Probe> kProbe("TestIndexProbe");
const engine::Registration<SpecialProbe, Probe> kSpecialProbe("TestIndexSpecialProbe");

using Names = std::vector<std::string>;

// The objects of FindAll<T>, in its order; the walk without a list must agree.
template <class T>
Names Found(const engine::Engine& e) {
    Names out, walked;
    for (T* t : e.FindAll<T>()) out.push_back(dynamic_cast<engine::Component*>(t)->object().name);
    for (T* t : e.Each<T>()) walked.push_back(dynamic_cast<engine::Component*>(t)->object().name);
    EXPECT_EQ(out, walked);
    return out;
}

class CoreIndex : public ::testing::Test {
  protected:
    Probe& AddProbe(const std::string& name, engine::Object* parent = nullptr) {
        return engine.CreateObject(name, parent).AddComponent<Probe>();
    }
    engine::Engine engine;
};

TEST_F(CoreIndex, ComponentsAreFoundFromWhenTheyGoLiveInCreationOrder) {
    EXPECT_EQ(Found<Probe>(engine), Names{});
    AddProbe("a");
    engine::Object& hidden = engine.CreateObject("hidden");
    hidden.SetActive(false);
    hidden.AddComponent<Probe>();  // inactive objects' components are live too
    AddProbe("child", &engine.CreateObject("parent"));
    EXPECT_EQ(Found<Probe>(engine), (Names{"a", "hidden", "child"}));

    // A template is held outside the scene: not live until a copy of it is made.
    engine::Object tmpl("squad");
    tmpl.AddComponent<Probe>();
    tmpl.AddChild("leader").AddComponent<SpecialProbe>();
    EXPECT_EQ(Found<Probe>(engine), (Names{"a", "hidden", "child"}));
    engine.Instantiate(tmpl);
    EXPECT_EQ(Found<Probe>(engine), (Names{"a", "hidden", "child", "squad", "leader"}));

    // A detached tree joins when adopted by a live object.
    auto detached = std::make_unique<engine::Object>("adopted");
    detached->AddComponent<Probe>();
    engine.scene().FindRoot("a")->AdoptChild(std::move(detached));
    EXPECT_EQ(Found<Probe>(engine).back(), "adopted");
}

TEST_F(CoreIndex, ComponentsLeaveAtTheirDestructionAndTheListsStayInOrder) {
    Probe& a = AddProbe("a");
    Probe& b = AddProbe("b");
    AddProbe("c", &b.object());
    AddProbe("d");
    engine.RunFrame();

    engine.Destroy(a);
    EXPECT_EQ(Found<Probe>(engine), (Names{"b", "c", "d"}));  // at once, before the memory goes
    engine.Destroy(b.object());                               // its child goes with it
    EXPECT_EQ(Found<Probe>(engine), (Names{"d"}));
    engine.RunFrame();
    AddProbe("e");
    EXPECT_EQ(Found<Probe>(engine), (Names{"d", "e"}));
    EXPECT_EQ(Found<Tracked>(engine), (Names{"d", "e"}));
}

TEST_F(CoreIndex, ATypeFindsItsSubclassesAndInterfaces) {
    engine::Object& o = engine.CreateObject("plain");
    o.AddComponent<Probe>();
    engine.CreateObject("line").AddComponent<engine::LineRenderer>();
    engine.CreateObject("special").AddComponent<SpecialProbe>();
    engine.CreateObject("mesh").AddComponent<engine::MeshRenderer>();
    engine.CreateObject("unlisted").AddComponent<UnlistedProbe>();

    EXPECT_EQ(Found<engine::Renderer>(engine), (Names{"line", "mesh"}));
    EXPECT_EQ(Found<engine::MeshRenderer>(engine), (Names{"mesh"}));
    EXPECT_EQ(Found<Probe>(engine), (Names{"plain", "special", "unlisted"}));
    EXPECT_EQ(Found<SpecialProbe>(engine), (Names{"special"}));
    EXPECT_EQ(Found<Tracked>(engine), (Names{"plain", "special", "unlisted"}));
    EXPECT_EQ(Found<engine::Component>(engine).size(), 5u);
    // The pointer handed out is the component as that type, not its start.
    for (Tracked* t : engine.FindAll<Tracked>()) t->id = 7;
    EXPECT_EQ(o.GetComponent<Probe>()->id, 7);
}

// A type first looked up late gets the same list as one kept from the start, whatever mix of
// concrete types went live before and after.
TEST_F(CoreIndex, AListMadeLateMatchesOneKeptFromTheStart) {
    auto fill = [](engine::Engine& e, int from, int to) {
        for (int i = from; i < to; ++i) {
            engine::Object& o = e.CreateObject(std::to_string(i));
            if (i % 3 == 0) o.AddComponent<Probe>();
            if (i % 3 == 1) o.AddComponent<SpecialProbe>();
            if (i % 2 == 0) o.AddComponent<engine::MeshRenderer>();
            if (i % 5 == 4) o.AddComponent<UnlistedProbe>();
        }
    };
    engine::Engine early, late;
    const Names none = Found<Tracked>(early);
    EXPECT_TRUE(none.empty());
    fill(early, 0, 6);
    fill(late, 0, 6);
    (void)Found<engine::Renderer>(late);  // another list made in between
    fill(early, 6, 20);
    fill(late, 6, 20);
    EXPECT_EQ(Found<Tracked>(late), Found<Tracked>(early));
    EXPECT_EQ(Found<Probe>(late), Found<Probe>(early));
    EXPECT_EQ(Found<Tracked>(late).size(), 18u);  // 7 probes, 7 special ones, 4 unlisted ones
}

TEST_F(CoreIndex, AWalkSurvivesComponentsComingAndGoing) {
    for (const char* name : {"a", "b", "c"}) AddProbe(name);
    Names walked;
    for (Probe* p : engine.Each<Probe>()) {
        walked.push_back(p->object().name);
        if (p->object().name == "a") {
            for (int i = 0; i < 100; ++i) AddProbe("late");  // grows the list under the walk
            engine.Destroy(*engine.scene().FindRoot("b"));
        }
    }
    EXPECT_EQ(walked, (Names{"a", "c"}));
    EXPECT_EQ(Found<Probe>(engine).size(), 102u);
}

TEST_F(CoreIndex, ASceneChangeTakesTheOldScenesComponentsAndKeepsSurvivors) {
    testing_support::TempContent files;
    files.Write("scenes/Main.json", R"({"objects": [
        {"name": "A", "components": [{"type": "TestIndexProbe"}],
         "children": [{"name": "A1", "components": [{"type": "TestIndexSpecialProbe"}]}]},
        {"name": "B", "components": [{"type": "TestIndexProbe"}]}]})");
    files.Write("scenes/Other.json",
                R"({"objects": [{"name": "C", "components": [{"type": "TestIndexProbe"}]}]})");
    engine::ContentLibrary lib(files.dir());
    engine.SetContent(&lib);
    engine.LoadScene("Main");
    engine.RunFrame();
    EXPECT_EQ(Found<Probe>(engine), (Names{"A", "A1", "B"}));
    engine::Object& keep = engine.CreateObject("Keep");
    keep.AddComponent<Probe>();
    engine.SurviveSceneLoads(keep);
    engine.LoadScene("Other");
    engine.RunFrame();
    EXPECT_EQ(Found<Probe>(engine), (Names{"Keep", "C"}));
    EXPECT_EQ(Found<SpecialProbe>(engine), Names{});
}

}  // namespace
