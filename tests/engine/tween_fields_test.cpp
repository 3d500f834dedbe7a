// Eases and loop kinds as content fields: by name or number, and a clear error otherwise.
#include <gtest/gtest.h>

#include "engine/content/content_library.h"
#include "engine/core/type_registry.h"
#include "engine/tween/tween.h"
#include "tests/engine/content_fixture.h"

namespace {

// Defaults matter here: the by-name-or-number table expects no row to load as Linear, so an ease
// the loader skipped would show up as a mismatch.
class Easer : public engine::Component {
  public:
    engine::Ease ease = engine::Ease::Linear;
    engine::LoopKind loops = engine::LoopKind::Restart;
};

// Runs during static initialization, before gtest starts a test, so the type is known by the time
// a scene is loaded. The name must match the one written in SceneWith.
const engine::Registration<Easer> kEaser("TestEaser", [](auto& t) {
    t.Field("ease", &Easer::ease);
    t.Field("loops", &Easer::loops);
});

// The fields are pasted in as raw JSON members after a comma, so pass at least one member and no
// outer braces. The single component sits at /objects/0/components/0, the path the failing cases
// look for.
std::string SceneWith(const std::string& fields) {
    return R"({"objects": [{"name": "E", "components": [{"type": "TestEaser", )" + fields + "}]}]}";
}

TEST(TweenFields, EasesAndLoopKindsLoadByNameOrNumber) {
    struct Case {
        const char* fields;
        engine::Ease ease;
        engine::LoopKind loops;
    };
    const Case cases[] = {
        {R"("ease": "back-out", "loops": "yoyo")", engine::Ease::BackOut, engine::LoopKind::Yoyo},
        {R"("ease": "flash-out", "loops": "restart")", engine::Ease::FlashOut, engine::LoopKind::Restart},
        {R"("ease": 15, "loops": 1)", engine::Ease::SinusoidalInOut, engine::LoopKind::Yoyo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        testing_support::TempContent f;
        f.Write("scenes/Main.json", SceneWith(c.fields));
        engine::ContentLibrary lib(f.dir());
        const Easer* easer = lib.SceneTemplate("Main").FindChild("E")->GetComponent<Easer>();
        // Asserted, not expected, because the next lines dereference the pointer.
        ASSERT_NE(easer, nullptr);
        EXPECT_EQ(easer->ease, c.ease);
        EXPECT_EQ(easer->loops, c.loops);
    }
}

TEST(TweenFields, AnythingElseFailsTheLoadNamingThePath) {
    const std::pair<const char*, const char*> cases[] = {
        {R"("ease": "bouncy")", "/objects/0/components/0/ease: expected an ease name"},
        {R"("ease": 99)", "/objects/0/components/0/ease: expected an ease name"},
        {R"("ease": -1)", "/objects/0/components/0/ease"},
        {R"("loops": "pingpong")", R"(/objects/0/components/0/loops: expected "restart" or "yoyo")"},
        {R"("loops": 2)", "/objects/0/components/0/loops"},
    };
    for (const auto& [fields, expected] : cases) {
        SCOPED_TRACE(fields);
        testing_support::TempContent f;
        f.Write("scenes/Main.json", SceneWith(fields));
        // Stays empty when the load succeeds, and then neither search below finds its text, so a
        // bad value that is accepted fails the test without a separate check.
        std::string error;
        try {
            // Constructing the library is enough to raise the error; no scene is asked for.
            engine::ContentLibrary lib(f.dir());
        } catch (const engine::ContentError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find("scenes/Main.json"), std::string::npos) << error;
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
}

}  // namespace
