#include <gtest/gtest.h>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "tests/engine/content_fixture.h"

namespace {

struct Wave {
    int count = 0;
    engine::Ref<engine::Object> spawn;
};

class Linker : public engine::Component {
  public:
    engine::Ref<engine::Object> target;
    engine::Ref<Linker> peer;
    engine::Ref<engine::Object> prefab;
    std::vector<Wave> waves;
    float speed = 1.0f;
    std::string label;
    glm::vec3 offset{0.0f};
    int calls = 0;
    void Bump(int by) { calls += by; }
};

const engine::RecordRegistration<Wave> kWave("TestWave", [](auto& r) {
    r.Field("count", &Wave::count);
    r.Field("spawn", &Wave::spawn);
});
const engine::Registration<Linker> kLinker("TestLinker", [](auto& t) {
    t.Field("target", &Linker::target);
    t.Field("peer", &Linker::peer);
    t.Field("prefab", &Linker::prefab);
    t.Field("waves", &Linker::waves);
    t.Field("speed", &Linker::speed);
    t.Field("label", &Linker::label);
    t.Field("offset", &Linker::offset);
    t.Operation("Bump", &Linker::Bump);
});

constexpr const char* kSquad = R"({
  "name": "Squad", "tag": "Enemy", "layer": "Ground",
  "components": [{"type": "TestLinker", "target": {"ref": "Leader"}, "peer": {"ref": "Leader"}, "speed": 2.5,
                  "waves": [{"count": 3, "spawn": {"ref": "Leader/Spot"}}]}],
  "children": [{"name": "Leader", "position": [1, 2, 3],
                "components": [{"type": "TestLinker", "target": {"ref": ""}, "label": "lead"}],
                "children": [{"name": "Spot"}]}]
})";

class ContentFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        files.Write("templates/squad.json", kSquad);
        files.Write("scenes/Main.json", R"({"objects": [
            {"name": "A", "components": [{"type": "TestLinker", "target": {"ref": "B"}, "prefab": {"template": "squad"}}]},
            {"name": "B", "instance": "squad", "position": [5, 0, 0],
             "overrides": {"Leader": {"TestLinker": {"label": "changed"}}}}]})");
        files.Write("scenes/Other.json", R"({"objects": [{"name": "C"}]})");
    }
    std::string LoadError() {
        try {
            engine::ContentLibrary lib(files.dir());
        } catch (const engine::ContentError& e) {
            return e.what();
        }
        return "";
    }
    testing_support::TempContent files;
};

TEST_F(ContentFiles, InstantiationRemapsReferencesInsideTheCopy) {
    engine::ContentLibrary lib(files.dir());
    engine::Engine e;
    e.SetContent(&lib);
    engine::Object& tmpl = lib.Template("squad");
    engine::Object& copy = e.Instantiate(tmpl, {0, 0, 10}, glm::quat(1, 0, 0, 0));
    auto* top = copy.GetComponent<Linker>();
    engine::Object* leader = copy.FindChild("Leader");
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(top->target.Get(), leader);
    EXPECT_EQ(top->peer.Get(), leader->GetComponent<Linker>());
    EXPECT_EQ(top->waves.at(0).spawn.Get(), copy.FindChild("Leader/Spot"));
    EXPECT_EQ(leader->GetComponent<Linker>()->target.Get(), &copy);
    EXPECT_FLOAT_EQ(top->speed, 2.5f);
    EXPECT_EQ(copy.tag, "Enemy");
    EXPECT_EQ(copy.layer, 8);
    EXPECT_EQ(copy.transform().position(), glm::vec3(0, 0, 10));
    // The template itself is untouched and still points inside itself.
    EXPECT_EQ(tmpl.GetComponent<Linker>()->target.Get(), tmpl.FindChild("Leader"));
}

TEST_F(ContentFiles, SceneLoadsWithInstancesOverridesAndCrossReferences) {
    engine::ContentLibrary lib(files.dir());
    engine::Engine e;
    e.SetContent(&lib);
    e.LoadScene("Main");
    e.RunFrame();
    engine::Object* a = e.scene().Find("A");
    engine::Object* b = e.scene().Find("B");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetComponent<Linker>()->target.Get(), b);
    EXPECT_EQ(a->GetComponent<Linker>()->prefab.Get(), &lib.Template("squad"));
    EXPECT_EQ(b->FindChild("Leader")->GetComponent<Linker>()->label, "changed");
    EXPECT_EQ(lib.Template("squad").FindChild("Leader")->GetComponent<Linker>()->label, "lead");
    EXPECT_EQ(b->GetComponent<Linker>()->target.Get(), b->FindChild("Leader"));
    EXPECT_EQ(b->transform().position(), glm::vec3(5, 0, 0));
}

TEST_F(ContentFiles, InstancesOverrideTheMembersAndFieldsOfNestedChildren) {
    // A template that is an instance of another, as a bigger variant of an enemy is.
    files.Write("templates/big_squad.json", R"({"instance": "squad", "name": "BigSquad",
        "overrides": {"": {"TestLinker": {"speed": 5, "waves": [{"count": 7, "spawn": {"ref": "Leader"}}]}},
                      "Leader": {"scale": [2, 2, 2], "TestLinker": {"offset": [0, 1, 0]}},
                      "Leader/Spot": {"position": [0, 0, 4], "rotation": [0, 90, 0], "active": false}}})");
    files.Write("scenes/Big.json",
                R"({"objects": [{"name": "Big", "instance": "big_squad", "position": [0, 0, 3],
        "overrides": {"Leader/Spot": {"active": true, "tag": "Enemy"}}}]})");
    engine::ContentLibrary lib(files.dir());
    const engine::Object& big = lib.Template("big_squad");
    EXPECT_EQ(big.name, "BigSquad");
    const auto* top = big.GetComponent<Linker>();
    EXPECT_FLOAT_EQ(top->speed, 5.0f);
    ASSERT_EQ(top->waves.size(), 1u);
    EXPECT_EQ(top->waves[0].count, 7);
    EXPECT_EQ(top->waves[0].spawn.Get(), big.FindChild("Leader")) << "references resolve inside the variant";
    EXPECT_EQ(top->target.Get(), big.FindChild("Leader")) << "fields not overridden keep the original's";
    const engine::Object& leader = *big.FindChild("Leader");
    EXPECT_EQ(leader.transform().localScale, glm::vec3(2.0f));
    EXPECT_EQ(leader.transform().localPosition, glm::vec3(1, 2, 3));
    EXPECT_EQ(leader.GetComponent<Linker>()->offset, glm::vec3(0, 1, 0));
    EXPECT_EQ(leader.GetComponent<Linker>()->label, "lead");
    const engine::Object& spot = *big.FindChild("Leader/Spot");
    EXPECT_EQ(spot.transform().localPosition, glm::vec3(0, 0, 4));
    EXPECT_NEAR(spot.transform().localEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_FALSE(spot.activeSelf());
    // The original template is untouched.
    EXPECT_EQ(lib.Template("squad").FindChild("Leader")->transform().localScale, glm::vec3(1.0f));
    EXPECT_TRUE(lib.Template("squad").FindChild("Leader/Spot")->activeSelf());

    engine::Engine e;
    e.SetContent(&lib);
    e.LoadScene("Big");
    e.RunFrame();
    engine::Object* placed = e.scene().Find("Big");
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->transform().position(), glm::vec3(0, 0, 3));
    EXPECT_TRUE(placed->FindChild("Leader/Spot")->activeSelf());
    EXPECT_EQ(placed->FindChild("Leader/Spot")->tag, "Enemy");
    EXPECT_EQ(placed->FindChild("Leader/Spot")->transform().position(),
              glm::vec3(0, 0, 3) + glm::vec3(1, 2, 3) + glm::vec3(0, 0, 8));
}

TEST_F(ContentFiles, BadFilesNameTheFileAndTheJsonPath) {
    struct Case {
        const char* what;
        const char* file;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"malformed", "scenes/Bad.json", R"({"objects": [)", "malformed JSON"},
        {"unknown component", "scenes/Bad.json",
         R"({"objects": [{"name": "x", "components": [{"type": "Nope"}]}]})",
         "/objects/0/components/0/type: unknown component type 'Nope'"},
        {"unknown field", "scenes/Bad.json",
         R"({"objects": [{"components": [{"type": "TestLinker", "sped": 1}]}]})",
         "/objects/0/components/0/sped"},
        {"wrong type", "scenes/Bad.json",
         R"({"objects": [{"components": [{"type": "TestLinker", "speed": "fast"}]}]})", "expected a number"},
        {"dangling ref", "scenes/Bad.json",
         R"({"objects": [{"components": [{"type": "TestLinker", "target": {"ref": "Ghost"}}]}]})",
         "/objects/0/components/0/target: reference 'Ghost' names no object"},
        {"unknown template", "scenes/Bad.json", R"({"objects": [{"instance": "missing"}]})",
         "no template 'missing'"},
        {"unsafe template id", "scenes/Bad.json", R"({"objects": [{"instance": "../x"}]})",
         "unsafe template id"},
        {"unknown tag", "scenes/Bad.json", R"({"objects": [{"tag": "Boss"}]})", "unknown tag 'Boss'"},
        {"record field", "scenes/Bad.json",
         R"({"objects": [{"components": [{"type": "TestLinker", "waves": [{"cnt": 1}]}]}]})",
         "/objects/0/components/0/waves/0/cnt: unknown field of TestWave"},
        {"self instance", "templates/loop.json", R"({"instance": "loop"})", "contains itself"},
        {"override of a missing child", "scenes/Bad.json",
         R"({"objects": [{"instance": "squad", "overrides": {"Ghost": {"active": false}}}]})",
         "/objects/0/overrides/Ghost: the instance has no child 'Ghost'"},
        {"override of a missing component", "scenes/Bad.json",
         R"({"objects": [{"instance": "squad", "overrides": {"Leader/Spot": {"TestLinker": {"speed": 1}}}}]})",
         "/objects/0/overrides/Leader/Spot/TestLinker: the object has no component 'TestLinker'"},
        {"override member of the wrong type", "scenes/Bad.json",
         R"({"objects": [{"instance": "squad", "overrides": {"Leader": {"scale": "big"}}}]})",
         "/objects/0/overrides/Leader/scale: expected an array of 3 numbers"},
    };
    for (const Case& c : cases) {
        testing_support::TempContent f;
        f.Write("scenes/Main.json", R"({"objects": []})");
        f.Write("templates/squad.json", kSquad);
        f.Write(c.file, c.text);
        std::string error;
        try {
            engine::ContentLibrary lib(f.dir());
        } catch (const engine::ContentError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(c.file), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    }
}

TEST_F(ContentFiles, SceneNamesWithSeparatorsAreRefused) {
    engine::ContentLibrary lib(files.dir());
    for (const char* name : {"../Main", "a/b", "", "Missing"})
        EXPECT_THROW(lib.CheckSceneName(name), engine::ContentError);
    EXPECT_NO_THROW(lib.CheckSceneName("Main"));
}

TEST_F(ContentFiles, OperationsRunByName) {
    engine::ContentLibrary lib(files.dir());
    engine::Engine e;
    auto& l = e.CreateObject("x").AddComponent<Linker>();
    EXPECT_TRUE(engine::InvokeOperation(l, "Bump", 3));
    EXPECT_FALSE(engine::InvokeOperation(l, "Missing"));
    EXPECT_EQ(l.calls, 3);
}

// ---- scene loading ----

class Survivor : public engine::Component {
  public:
    int frames = 0;
    void Frame() override { ++frames; }
};
const engine::Registration<Survivor> kSurvivor("TestSurvivor");

TEST_F(ContentFiles, LoadSceneReplacesAtTheNextFrameAndSurvivorsStay) {
    engine::ContentLibrary lib(files.dir());
    engine::Engine e;
    e.SetContent(&lib);
    e.LoadScene("Main");
    e.RunFrame();
    auto& keep = e.CreateObject("Keep");
    auto& s = keep.AddComponent<Survivor>();
    e.SurviveSceneLoads(keep);
    engine::Ref<engine::Object> a(e.scene().Find("A"));
    e.LoadScene("Other");
    EXPECT_TRUE(a);  // not until the next frame
    e.RunFrame();
    EXPECT_FALSE(a);
    EXPECT_EQ(e.scene().name(), "Other");
    EXPECT_NE(e.scene().Find("C"), nullptr);
    EXPECT_TRUE(engine::Ref<Survivor>(&s));
    e.RunFrame();
    EXPECT_EQ(s.frames, 2);
}

TEST_F(ContentFiles, AsyncLoadHoldsAtNineTenthsUntilActivationIsAllowed) {
    engine::ContentLibrary lib(files.dir());
    engine::Engine e;
    e.SetContent(&lib);
    e.LoadScene("Other");
    e.RunFrame();
    auto load = e.LoadSceneAsync("Main");
    float last = 0.0f;
    for (int i = 0; i < 10; ++i) {
        e.RunFrame();
        EXPECT_GE(load->progress(), last);
        last = load->progress();
    }
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    EXPECT_FALSE(load->isDone());
    EXPECT_EQ(e.scene().name(), "Other");
    load->allowSceneActivation = true;
    e.RunFrame();
    EXPECT_TRUE(load->isDone());
    EXPECT_FLOAT_EQ(load->progress(), 1.0f);
    EXPECT_EQ(e.scene().name(), "Main");
}

}  // namespace
