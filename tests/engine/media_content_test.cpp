// The media components read from content files: asset ids, records and named values.
#include <gtest/gtest.h>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/media/audio_source.h"
#include "engine/media/particle_effect.h"
#include "engine/media/renderer.h"
#include "engine/media/skinned_mesh_renderer.h"
#include "tests/engine/content_fixture.h"

namespace {

// The skinned box names its bone "Head", which is the child object at the end of this template, so
// the bone can be resolved only with the child in place.
constexpr const char* kSoldier = R"({
  "name": "Soldier",
  "components": [
    {"type": "MeshFilter", "mesh": "capsule"},
    {"type": "MeshRenderer", "material": "color:#ff000080", "castShadows": false},
    {"type": "ParticleEffect", "shape": "sphere", "bursts": [{"time": 0.5, "count": 12}], "startSize": [0.1, 0.3]},
    {"type": "AudioSource", "clip": "synth:death:2", "volume": 0.1, "playOnWake": false},
    {"type": "SkinnedMeshRenderer", "material": "skin",
     "boxes": [{"bone": "Head", "center": [0, 0.1, 0], "size": [0.2, 0.2, 0.2], "rotation": [0, 45, 0]}]}
  ],
  "children": [{"name": "Head", "position": [0, 1.7, 0]}]
})";

TEST(MediaContent, ComponentsLoadFromTemplates) {
    testing_support::TempContent files;
    files.Write("scenes/Main.json", R"({"objects": []})");
    files.Write("templates/soldier.json", kSoldier);
    engine::ContentLibrary lib(files.dir());
    engine::Engine e;
    // The engine is handed a pointer to the library. Declaring files, lib and e in this order
    // destroys the engine first.
    e.SetContent(&lib);
    engine::Object& soldier = e.Instantiate(lib.Template("soldier"));

    auto* filter = soldier.GetComponent<engine::MeshFilter>();
    ASSERT_NE(filter->mesh, nullptr);
    EXPECT_EQ(filter->mesh->name, "capsule");
    auto* renderer = soldier.GetComponent<engine::MeshRenderer>();
    // The material id ends in alpha 80 hex, below ff, and that alone makes it transparent.
    EXPECT_TRUE(renderer->material->transparent);
    EXPECT_FALSE(renderer->castShadows);
    auto* fx = soldier.GetComponent<engine::ParticleEffect>();
    EXPECT_EQ(fx->shape, engine::ParticleShape::Sphere);
    ASSERT_EQ(fx->bursts.size(), 1u);
    EXPECT_EQ(fx->bursts[0].count, 12);
    EXPECT_EQ(fx->startSize, glm::vec2(0.1f, 0.3f));
    auto* voice = soldier.GetComponent<engine::AudioSource>();
    ASSERT_NE(voice->clip, nullptr);
    EXPECT_EQ(voice->clip->name, "synth:death:2");
    // The template sets playOnWake to false, so the clip is loaded but silent.
    EXPECT_FALSE(voice->isPlaying());
    auto* skin = soldier.GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_NE(skin->mesh, nullptr);
    // The bone name has become a pointer to the instantiated child; at() throws if no bone was
    // resolved.
    EXPECT_EQ(skin->bones.at(0)->name, "Head");
    // The head box turned 45 degrees about Y: its corners reach 0.1 * sqrt(2) sideways.
    EXPECT_NEAR(skin->mesh->bounds().max.x, 0.1f * std::sqrt(2.0f), 1e-4f);
}

TEST(MediaContent, BadValuesFailTheLoadNamingThePath) {
    struct Case {
        const char* what;
        const char* component;
        const char* expected;
    };
    // Expected texts are fragments of the message. The burst case uses the unknown key "amount",
    // which must be reported by its path and not ignored.
    const std::vector<Case> cases = {
        {"shape", R"({"type": "ParticleEffect", "shape": "cube"})",
         R"(/components/0/shape: expected "sphere")"},
        {"material", R"({"type": "MeshRenderer", "material": "color:#zz0000"})", "no asset 'color:#zz0000'"},
        {"mesh", R"({"type": "MeshFilter", "mesh": "teapot"})", "no asset 'teapot'"},
        {"clip", R"({"type": "AudioSource", "clip": "synth:nothing"})", "no asset 'synth:nothing'"},
        {"burst", R"({"type": "ParticleEffect", "bursts": [{"time": 1, "amount": 3}]})", "bursts/0/amount"},
    };
    for (const Case& c : cases) {
        testing_support::TempContent files;
        files.Write("scenes/Main.json", R"({"objects": []})");
        // The component under test is the sole array entry, hence index 0 in the expected path.
        files.Write("templates/bad.json",
                    std::string(R"({"name": "Bad", "components": [)") + c.component + "]}");
        std::string error;
        try {
            // The constructor itself must throw: nothing is instantiated here, so bad values
            // surface at load time.
            engine::ContentLibrary lib(files.dir());
        } catch (const engine::ContentError& e) {
            error = e.what();
        }
        // If nothing was thrown, error is still empty and both searches fail, so a silent load
        // cannot pass.
        EXPECT_NE(error.find("bad.json"), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    }
}

}  // namespace
