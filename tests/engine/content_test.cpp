/*
 * Exercises content loading end to end: JSON templates and scenes go in, live objects or error
 * messages come out. A test writes files into a temporary directory, builds a ContentLibrary over
 * it, and either reads the library's templates or hands the library to an Engine that instantiates
 * them and loads scenes. Malformed content surfaces as a ContentError while the library is being
 * built, so files must be written first. An engine needs SetContent before LoadScene, and the
 * requested scene only appears in the next RunFrame. The component types, checks and scene
 * requirements registered at namespace scope are shared by all the tests here.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/content/component_checks.h"
#include "engine/content/content_library.h"
#include "engine/content/scene_requirements.h"
#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "tests/engine/content_fixture.h"

namespace {

// A plain struct rather than a component. Registering it as a record lets a vector of it be filled
// from a JSON array, and lets the reference inside it be remapped along with the component that
// holds the vector.
struct Wave {
    int count = 0;
    engine::Ref<engine::Object> spawn;
};

// Carries one field for each kind of value the loader has to handle: references to an object, a
// component and a template, a list of records, a number, text and a vector. The default speed of 1
// and the zero offset differ from the values the JSON sets, so a field that was skipped shows up.
class Linker : public engine::Component {
  public:
    engine::Ref<engine::Object> target;
    engine::Ref<Linker> peer;
    engine::Ref<engine::Object> prefab;
    std::vector<Wave> waves;
    float speed = 1.0f;
    std::string label;
    glm::vec3 offset{0.0f};
    // Left out of the registration below, so content files cannot set it; Bump is what changes it.
    int calls = 0;
    void Bump(int by) { calls += by; }
};

// Runs during static initialization, before any test body. The name given here is the one error
// messages use, as in "unknown field of TestWave".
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
    // Makes the method callable by its text name through InvokeOperation, separately from the
    // fields that JSON can fill.
    t.Operation("Bump", &Linker::Bump);
});

// The root's target and peer hold the same path, "Leader", yet resolve to different things: the
// field's type decides whether the reference yields the child object or the TestLinker on it. The
// wave's spawn reaches one level further, to "Leader/Spot".
constexpr const char* kSquad = R"({
  "name": "Squad", "tag": "Enemy", "layer": "Ground",
  "components": [{"type": "TestLinker", "target": {"ref": "Leader"}, "peer": {"ref": "Leader"}, "speed": 2.5,
                  "waves": [{"count": 3, "spawn": {"ref": "Leader/Spot"}}]}],
  "children": [{"name": "Leader", "position": [1, 2, 3],
                "components": [{"type": "TestLinker", "target": {"ref": ""}, "label": "lead"}],
                "children": [{"name": "Spot"}]}]
})";

// GoogleTest creates a new fixture object for each test and calls SetUp before the body, so
// whatever a test writes afterwards is added to these files or replaces them.
class ContentFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        files.Write("templates/squad.json", kSquad);
        // Object A refers to B, which comes later in the list, so references can only be resolved
        // once the scene's objects exist. Overrides are keyed by child path, then by component
        // type, then by field.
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
    // Declared before the engine, here and in the tests below, so that it is destroyed after the
    // engine that was given a pointer to it.
    engine::ContentLibrary lib(files.dir());
    engine::Engine e;
    e.SetContent(&lib);
    engine::Object& tmpl = lib.Template("squad");
    // GLM's quaternion constructor takes w first, so this is the identity rotation.
    engine::Object& copy = e.Instantiate(tmpl, {0, 0, 10}, glm::quat(1, 0, 0, 0));
    auto* top = copy.GetComponent<Linker>();
    engine::Object* leader = copy.FindChild("Leader");
    // An ASSERT leaves the test at once, which matters because the lines below dereference this
    // pointer.
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(top->target.Get(), leader);
    EXPECT_EQ(top->peer.Get(), leader->GetComponent<Linker>());
    EXPECT_EQ(top->waves.at(0).spawn.Get(), copy.FindChild("Leader/Spot"));
    EXPECT_EQ(leader->GetComponent<Linker>()->target.Get(), &copy);
    EXPECT_FLOAT_EQ(top->speed, 2.5f);
    EXPECT_EQ(copy.tag, "Enemy");
    // The file gives the layer by name while the object holds a number: "Ground" reads back as 8.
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
    // LoadScene only records the request. Without this frame the Find calls below would look in a
    // scene that has not been replaced yet.
    e.RunFrame();
    engine::Object* a = e.scene().Find("A");
    engine::Object* b = e.scene().Find("B");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetComponent<Linker>()->target.Get(), b);
    // A template reference yields the library's own object, not a copy of it, hence the comparison
    // of addresses.
    EXPECT_EQ(a->GetComponent<Linker>()->prefab.Get(), &lib.Template("squad"));
    EXPECT_EQ(b->FindChild("Leader")->GetComponent<Linker>()->label, "changed");
    // The override of B's leader was applied to the instance alone; the shared template keeps its
    // label.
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
    // Adds a third layer: squad has Spot active, big_squad switches it off, and this scene
    // switches it on again. The outermost override has to win while the position set by the middle
    // layer survives.
    files.Write("scenes/Big.json",
                R"({"objects": [{"name": "Big", "instance": "big_squad", "position": [0, 0, 3],
        "overrides": {"Leader/Spot": {"active": true, "tag": "Enemy"}}}]})");
    engine::ContentLibrary lib(files.dir());
    const engine::Object& big = lib.Template("big_squad");
    EXPECT_EQ(big.name, "BigSquad");
    const auto* top = big.GetComponent<Linker>();
    EXPECT_FLOAT_EQ(top->speed, 5.0f);
    // Overriding a list replaces it whole. The squad has one wave with count 3 and the variant
    // gives one with count 7; appending would leave two.
    ASSERT_EQ(top->waves.size(), 1u);
    EXPECT_EQ(top->waves[0].count, 7);
    EXPECT_EQ(top->waves[0].spawn.Get(), big.FindChild("Leader")) << "references resolve inside the variant";
    EXPECT_EQ(top->target.Get(), big.FindChild("Leader")) << "fields not overridden keep the original's";
    const engine::Object& leader = *big.FindChild("Leader");
    EXPECT_EQ(leader.transform().localScale, glm::vec3(2.0f));
    // Overriding one transform member leaves the others alone: the scale came from the variant,
    // the position still comes from the squad.
    EXPECT_EQ(leader.transform().localPosition, glm::vec3(1, 2, 3));
    EXPECT_EQ(leader.GetComponent<Linker>()->offset, glm::vec3(0, 1, 0));
    EXPECT_EQ(leader.GetComponent<Linker>()->label, "lead");
    const engine::Object& spot = *big.FindChild("Leader/Spot");
    EXPECT_EQ(spot.transform().localPosition, glm::vec3(0, 0, 4));
    // Compared with a tolerance, because turning degrees into a rotation and back need not return
    // exactly 90.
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
    // Spot's local offset (0, 0, 4) is doubled by its parent's scale of 2, which gives the (0, 0,
    // 8) term. Root, leader and spot together add up to (1, 2, 14).
    EXPECT_EQ(placed->FindChild("Leader/Spot")->transform().position(),
              glm::vec3(0, 0, 3) + glm::vec3(1, 2, 3) + glm::vec3(0, 0, 8));
}

TEST_F(ContentFiles, BadFilesNameTheFileAndTheJsonPath) {
    // `what` labels a failure, `file` is the path to write and must also appear in the message,
    // and `expected` is a part of the message, usually the JSON path with the reason.
    struct Case {
        const char* what;
        const char* file;
        const char* text;
        const char* expected;
    };
    // Several numbers are picked to catch narrowing before checking. 1099511627776 is 2^40 and
    // 4294967296 is 2^32; cut to 32 bits both become 0, which would pass as a count or a layer.
    // Likewise 1e400 exceeds a double, whereas -1e39 fits a double but not a float, so the two
    // fail with different messages. In the path of a syntax error, "/position/2" is the index of
    // the element that could not be read.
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
        {"number beyond a double", "scenes/Bad.json",
         R"({"objects": [{"components": [{"type": "TestLinker", "speed": 1e400}]}]})",
         "/objects/0/components/0/speed: a number out of range"},
        {"number beyond a float", "scenes/Bad.json",
         R"({"objects": [{"components": [{"type": "TestLinker", "speed": -1e39}]}]})",
         "/objects/0/components/0/speed: expected a number within the range of a float"},
        {"whole number beyond its type", "templates/squad.json",
         R"({"components": [{"type": "TestLinker", "waves": [{"count": 1099511627776}]}]})",
         "/components/0/waves/0/count: expected a whole number from -2147483648 to 2147483647"},
        {"layer number beyond an int", "scenes/Bad.json", R"({"objects": [{"layer": 4294967296}]})",
         "/objects/0/layer: layer must be 0 to 31"},
        {"syntax error inside an array", "scenes/Bad.json",
         R"({"objects": [{"name": "x", "position": [1, 2, }]})", "/objects/0/position/2: malformed JSON"},
        {"unterminated text", "scenes/Bad.json", R"({"objects": [{"name": "x)",
         "/objects/0/name: malformed JSON"},
    };
    // The valid files go in first and the case's file last, because a case may replace one of
    // them, as the one that rewrites templates/squad.json does.
    for (const Case& c : cases) {
        testing_support::TempContent f;
        f.Write("scenes/Main.json", R"({"objects": []})");
        f.Write("templates/squad.json", kSquad);
        f.Write(c.file, c.text);
        std::string error;
        try {
            // Building the library is enough to trigger the error: Bad.json is read and checked
            // although nothing asks for that scene.
            engine::ContentLibrary lib(f.dir());
        } catch (const engine::ContentError& e) {
            error = e.what();
        }
        // If the load wrongly succeeds, `error` stays empty, neither search finds its text, and
        // the case fails without needing a separate check.
        EXPECT_NE(error.find(c.file), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    }
}

TEST_F(ContentFiles, SceneNamesWithSeparatorsAreRefused) {
    // Names with path separators could lead out of the scenes folder. "Missing" is well formed but
    // has no scene file, and it is refused with the same exception type.
    engine::ContentLibrary lib(files.dir());
    for (const char* name : {"../Main", "a/b", "", "Missing"})
        EXPECT_THROW(lib.CheckSceneName(name), engine::ContentError);
    EXPECT_NO_THROW(lib.CheckSceneName("Main"));
}

TEST_F(ContentFiles, OperationsRunByName) {
    engine::ContentLibrary lib(files.dir());
    engine::Engine e;
    auto& l = e.CreateObject("x").AddComponent<Linker>();
    // The argument after the name is passed on to the method, so calls ends at 3. An unknown name
    // is reported by a false result, not by an exception.
    EXPECT_TRUE(engine::InvokeOperation(l, "Bump", 3));
    EXPECT_FALSE(engine::InvokeOperation(l, "Missing"));
    EXPECT_EQ(l.calls, 3);
}

// ---- ranges, nesting and checks ----

enum class Mode : uint8_t { Off = 0, On = 1, Boost = 5 };

// Integer fields of different widths and signs, so that each one's limits can be probed
// separately.
class Ranges : public engine::Component {
  public:
    int8_t tiny = 0;
    uint16_t port = 0;
    int32_t count = 0;
    int64_t big = 0;
    uint64_t huge = 0;
    Mode mode = Mode::Off;
};
const engine::Registration<Ranges> kRanges("TestRanges", [](auto& t) {
    t.Field("tiny", &Ranges::tiny);
    t.Field("port", &Ranges::port);
    t.Field("count", &Ranges::count);
    t.Field("big", &Ranges::big);
    t.Field("huge", &Ranges::huge);
    // An enumeration is registered with the list of values it accepts. The gap between 1 and 5
    // means a check of lowest and highest alone would let 2 through.
    t.Field("mode", &Ranges::mode, {Mode::Off, Mode::On, Mode::Boost});
});

TEST_F(ContentFiles, WholeNumbersAndEnumerationsTakeOnlyWhatTheirTypeHolds) {
    struct Case {
        const char* field;
        const char* value;
        const char* expected;  // the value read back, or nullptr when the load must fail
    };
    // Most limits come in pairs, the last value that fits and the first that does not: 127 and 128
    // for the signed 8-bit field, 65535 and 65536 for the unsigned 16-bit one. A fraction is
    // refused rather than rounded, and an enumeration is given by number, so the quoted name
    // fails.
    const Case cases[] = {
        {"tiny", "127", "127"},
        {"tiny", "-128", "-128"},
        {"tiny", "128", nullptr},
        {"tiny", "-129", nullptr},
        {"port", "65535", "65535"},
        {"port", "65536", nullptr},
        {"port", "-1", nullptr},
        {"count", "2147483647", "2147483647"},
        {"count", "2147483648", nullptr},
        {"count", "1099511627776", nullptr},
        {"count", "2.5", nullptr},
        {"big", "-9223372036854775808", "-9223372036854775808"},
        {"big", "9223372036854775808", nullptr},
        {"huge", "18446744073709551615", "18446744073709551615"},
        {"huge", "18446744073709551616", nullptr},  // past 64 bits it is read as a real
        {"mode", "5", "5"},
        {"mode", "2", nullptr},
        {"mode", "-1", nullptr},
        {"mode", "261", nullptr},  // 5 once truncated to 8 bits
        {"mode", "1099511627776", nullptr},
        {"mode", "\"On\"", nullptr},
    };
    engine::ContentLibrary lib(files.dir());
    for (const Case& c : cases) {
        // The value is pasted in without quotes, so its own text decides its JSON type: 127
        // becomes a number, while the case with escaped quotes becomes a string.
        const std::string text =
            std::string(R"({"components": [{"type": "TestRanges", ")") + c.field + "\": " + c.value + "}]}";
        SCOPED_TRACE(text);
        if (!c.expected) {
            try {
                lib.BuildObject(nlohmann::json::parse(text), "ranges.json");
                // Reached only when BuildObject returned normally. ADD_FAILURE records the failure
                // without leaving the test, so the remaining cases still run.
                ADD_FAILURE() << "loaded";
            } catch (const engine::ContentError& e) {
                EXPECT_NE(std::string(e.what()).find(std::string("/components/0/") + c.field + ": expected"),
                          std::string::npos)
                    << e.what();
            }
            continue;
        }
        auto o = lib.BuildObject(nlohmann::json::parse(text), "ranges.json");
        const Ranges& r = *o->GetComponent<Ranges>();
        // Turns the fields into text so the one under test can be looked up by name. The 8-bit
        // field is promoted to int by to_string and prints as a number, not a character; the
        // scoped enumeration has no such conversion and needs the cast. A case for a new field
        // needs an entry here, or `at` throws.
        const std::map<std::string, std::string> read = {
            {"tiny", std::to_string(r.tiny)},   {"port", std::to_string(r.port)},
            {"count", std::to_string(r.count)}, {"big", std::to_string(r.big)},
            {"huge", std::to_string(r.huge)},   {"mode", std::to_string(static_cast<int>(r.mode))}};
        EXPECT_EQ(read.at(c.field), c.expected);
    }
}

// `levels` objects, each the only child of the one before.
nlohmann::json NestedObjects(int levels) {
    // For 3 levels the result is "0" holding "1" holding "2". Anything below 2 gives just the top
    // object.
    nlohmann::json top = {{"name", "0"}};
    nlohmann::json* at = &top;
    for (int i = 1; i < levels; ++i) {
        (*at)["children"] = nlohmann::json::array({{{"name", std::to_string(i)}}});
        // The pointer stays valid because later steps write only inside the innermost object and
        // leave the arrays above it alone.
        at = &(*at)["children"][0];
    }
    return top;
}

TEST_F(ContentFiles, NestingDeeperThanTheLimitsIsRefusedWithoutRunningOutOfStack) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        const char* file;      // the file the message names
        const char* expected;  // nullptr: loads
    };
    // Within the limit of 64 by itself; it is used as a template to push another tree past it.
    const std::string tall = NestedObjects(40).dump();
    std::map<std::string, std::string> chain;
    // Each template is an instance of the next, t0 of t1 up to t18 of t19, and the last is a plain
    // object. Twenty in a row exceed the limit of 16.
    for (int i = 0; i < 20; ++i)
        chain["templates/t" + std::to_string(i) + ".json"] =
            i == 19 ? R"({"name": "end"})" : R"({"instance": "t)" + std::to_string(i + 1) + "\"}";
    std::string deepText;  // 2,000 levels of children, as JSON text
    for (int i = 0; i < 2000; ++i) deepText += R"({"name": "n", "children": [)";
    for (int i = 0; i < 2000; ++i) deepText += "]}";
    // Three limits are involved: 200 nested arrays and objects in the text, 64 levels of objects,
    // and 16 templates in a chain. A scene with 64 object levels nests only 129 deep as text (64
    // objects, 63 child arrays and the two outer brackets), so the object limit is tested without
    // touching the text limit. For the chain only the prefix "templates/t" is expected, which
    // matches whichever member the message names.
    const Case cases[] = {
        {"2,000 levels of children",
         {{"scenes/Deep.json", R"({"objects": [)" + deepText + "]}"}},
         "scenes/Deep.json",
         "nested deeper than 200 arrays and objects"},
        {"objects deeper than the tree limit",
         {{"scenes/Deep.json", R"({"objects": [)" + NestedObjects(65).dump() + "]}"}},
         "scenes/Deep.json",
         "objects nest deeper than 64 levels"},
        {"objects at the tree limit",
         {{"scenes/Deep.json", R"({"objects": [)" + NestedObjects(64).dump() + "]}"}},
         "",
         nullptr},
        {"an instance that takes the tree past the limit",
         {{"templates/tall.json", tall},
          {"scenes/Deep.json", R"({"objects": [)" +
                                   [] {
                                       // Walks to the innermost of 30 objects and hangs an
                                       // instance of the 40-level template under it. Each tree
                                       // fits alone; together they reach 70 levels, so the loader
                                       // has to count the instance's objects too.
                                       nlohmann::json o = NestedObjects(30);
                                       nlohmann::json* at = &o;
                                       while (at->contains("children")) at = &(*at)["children"][0];
                                       (*at)["children"] = nlohmann::json::array({{{"instance", "tall"}}});
                                       return o.dump();
                                   }() +
                                   "]}"}},
         "scenes/Deep.json",
         "objects nest deeper than 64 levels with the instance's objects"},
        {"a chain of twenty templates", chain, "templates/t", "templates nest more than 16 deep"},
    };
    for (const Case& c : cases) {
        testing_support::TempContent f;
        f.Write("scenes/Main.json", R"({"objects": []})");
        for (const auto& [name, text] : c.files) f.Write(name, text);
        std::string error;
        try {
            engine::ContentLibrary lib(f.dir());
        } catch (const engine::ContentError& e) {
            error = e.what();
        }
        if (!c.expected) {
            EXPECT_EQ(error, "") << c.what;
            continue;
        }
        EXPECT_NE(error.find(c.file), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        // With 65 nested objects, "/children/0" repeated 64 times would already take 704
        // characters, so a message written out in full could not pass.
        EXPECT_LT(error.size(), 400u) << c.what << ": a deep path is shortened";
    }
}

// A check of the test linker, and a scene that needs a survivor and a partner scene.
const engine::ComponentCheck<Linker> kLinkerCheck([](const Linker& l, engine::FieldReader& r) {
    // The check is registered for the whole test program, so it must let other labels through, or
    // it would break the loads of the other tests.
    if (l.label != "forbidden") return;
    // Push extends the reader's current path, so that Fail reports the label field and not just
    // the component around it.
    r.Push("label");
    r.Fail("a forbidden label");
});
// Adds nothing of its own. Naming Linker as the base in the registration is what gives it the
// label field and the check registered for Linker.
class SubLinker : public Linker {};
const engine::Registration<SubLinker, Linker> kSubLinker("TestSubLinker");

TEST_F(ContentFiles, ComponentChecksRunWhereTheFileSetsTheValues) {
    struct Case {
        const char* what;
        const char* scene;
        const char* expected;  // nullptr: loads
    };
    // The same check has to report the place where the label was written: under the component list
    // in one case, under "overrides" in another, even though the component itself comes from the
    // squad template.
    const Case cases[] = {
        {"in the components",
         R"({"objects": [{"components": [{"type": "TestLinker", "label": "forbidden"}]}]})",
         "scenes/Bad.json at /objects/0/components/0/label: a forbidden label"},
        {"through an override", R"({"objects": [{"instance": "squad",
             "overrides": {"Leader": {"TestLinker": {"label": "forbidden"}}}}]})",
         "scenes/Bad.json at /objects/0/overrides/Leader/TestLinker/label: a forbidden label"},
        {"on a subclass", R"({"objects": [{"children": [
             {"components": [{"type": "TestSubLinker", "label": "forbidden"}]}]}]})",
         "scenes/Bad.json at /objects/0/children/0/components/0/label: a forbidden label"},
        {"a value the check accepts",
         R"({"objects": [{"components": [{"type": "TestLinker", "label": "fine"}]}]})", nullptr},
    };
    for (const Case& c : cases) {
        testing_support::TempContent f;
        f.Write("scenes/Main.json", R"({"objects": []})");
        f.Write("templates/squad.json", kSquad);
        f.Write("scenes/Bad.json", c.scene);
        std::string error;
        try {
            engine::ContentLibrary lib(f.dir());
        } catch (const engine::ContentError& e) {
            error = e.what();
        }
        if (c.expected)
            EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        else
            EXPECT_EQ(error, "") << c.what;
    }
}

class Needed : public engine::Component {};
const engine::Registration<Needed> kNeeded("TestNeeded");
// Ties the rule to a scene name: a scene called "Needy" must have a Needed component on an active
// object, and a scene "Partner" must exist. Tests without a Needy.json are unaffected.
const engine::RequiredInScene<Needed> kNeedyScene("Needy", {"Partner"});

TEST_F(ContentFiles, ASceneKnownByNameNeedsItsComponentsOnActiveObjectsAndItsScenes) {
    struct Case {
        const char* what;
        const char* needy;
        bool partner;
        const char* expected;  // nullptr: loads
    };
    // In the second case the child is not switched off itself; its parent is, and that is enough
    // for its component not to count. The last case puts the component on a child, which shows
    // that the search goes below the root objects.
    const Case cases[] = {
        {"no such component", R"({"objects": [{"name": "a", "components": [{"type": "TestLinker"}]}]})", true,
         "scenes/Needy.json at /objects: no active object has a TestNeeded component"},
        {"only under an inactive object", R"({"objects": [{"name": "off", "active": false,
             "children": [{"components": [{"type": "TestNeeded"}]}]}]})",
         true, "no active object has a TestNeeded component"},
        {"the scene it loads is missing", R"({"objects": [{"components": [{"type": "TestNeeded"}]}]})", false,
         "scenes/Needy.json: the game loads the scene 'Partner'"},
        {"deep in an instance is enough",
         R"({"objects": [{"children": [{"components": [{"type": "TestNeeded"}]}]}]})", true, nullptr},
    };
    for (const Case& c : cases) {
        testing_support::TempContent f;
        f.Write("scenes/Main.json", R"({"objects": []})");
        f.Write("scenes/Needy.json", c.needy);
        if (c.partner) f.Write("scenes/Partner.json", R"({"objects": []})");
        std::string error;
        try {
            engine::ContentLibrary lib(f.dir());
        } catch (const engine::ContentError& e) {
            error = e.what();
        }
        if (c.expected)
            EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        else
            EXPECT_EQ(error, "") << c.what;
    }
    // A scene of another name needs nothing.
    testing_support::TempContent other;
    other.Write("scenes/Main.json", R"({"objects": [{"name": "empty"}]})");
    EXPECT_NO_THROW(engine::ContentLibrary{other.dir()});
}

// ---- scene loading ----

class Survivor : public engine::Component {
  public:
    // Counts the frames this very component has lived through, so a replacement made during a
    // scene load would start again from 0.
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
    // Holds a handle rather than a pointer: it tests false once the object is gone, where a raw
    // pointer could no longer be examined.
    engine::Ref<engine::Object> a(e.scene().Find("A"));
    e.LoadScene("Other");
    EXPECT_TRUE(a);  // not until the next frame
    e.RunFrame();
    EXPECT_FALSE(a);
    EXPECT_EQ(e.scene().name(), "Other");
    EXPECT_NE(e.scene().Find("C"), nullptr);
    EXPECT_TRUE(engine::Ref<Survivor>(&s));
    e.RunFrame();
    // The object was created after the first frame, so only the frame that swapped the scenes and
    // the one after it count. The swap cost it no frame call.
    EXPECT_EQ(s.frames, 2);
}

TEST_F(ContentFiles, AsyncLoadHoldsAtNineTenthsUntilActivationIsAllowed) {
    engine::ContentLibrary lib(files.dir());
    engine::Engine e;
    e.SetContent(&lib);
    // Puts a scene in place first, so the test can see that the old one stays current while the
    // new one is held back.
    e.LoadScene("Other");
    e.RunFrame();
    auto load = e.LoadSceneAsync("Main");
    float last = 0.0f;
    // Ten frames give the load time to get as far as it can by itself. Progress may stand still
    // between frames but must not go back.
    for (int i = 0; i < 10; ++i) {
        e.RunFrame();
        EXPECT_GE(load->progress(), last);
        last = load->progress();
    }
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    EXPECT_FALSE(load->isDone());
    EXPECT_EQ(e.scene().name(), "Other");
    // Until this is set, the load waits at 0.9 and the old scene keeps running. The next frame
    // then does the swap, and only with it do isDone and a progress of 1 appear.
    load->allowSceneActivation = true;
    e.RunFrame();
    EXPECT_TRUE(load->isDone());
    EXPECT_FLOAT_EQ(load->progress(), 1.0f);
    EXPECT_EQ(e.scene().name(), "Main");
}

}  // namespace
