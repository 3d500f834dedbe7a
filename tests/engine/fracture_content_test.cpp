// Breakable objects authored in content files.
#include <gtest/gtest.h>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/fracture/fracture.h"
#include "engine/media/renderer.h"
#include "engine/physics/rigid_body.h"
#include "tests/engine/content_fixture.h"

namespace {

// Writes a wall template to content files, loads it through a ContentLibrary and places two
// instances of it in an Engine. The authored Fracture values must arrive on the component, and
// demolishing one wall must leave the other whole. The second wall is broken last and has to
// repeat the first one's fragments, shifted by the 6 units between them. The engine gets the
// library before the first Instantiate.
constexpr const char* kWall = R"({
  "name": "Wall",
  "scale": [4, 3, 0.5],
  "components": [
    {"type": "MeshFilter", "mesh": "box"},
    {"type": "MeshRenderer", "material": "stone"},
    {"type": "BoxCollider"},
    {"type": "Fracture", "fragmentCount": 8, "seed": 42, "innerMaterial": "red", "density": 2.5,
     "refragmentCount": 5, "prepareAhead": false, "HitCount": -2}
  ]
})";

TEST(FractureContent, SettingsLoadAndEachInstanceBreaksOnItsOwn) {
    testing_support::TempContent files;
    files.Write("scenes/Main.json", R"({"objects": []})");
    files.Write("templates/wall.json", kWall);
    engine::ContentLibrary lib(files.dir());
    engine::Engine e;
    e.SetContent(&lib);
    engine::Object& a = e.Instantiate(lib.Template("wall"), {0, 1.5f, 0}, glm::quat(1, 0, 0, 0));
    engine::Object& b = e.Instantiate(lib.Template("wall"), {6, 1.5f, 0}, glm::quat(1, 0, 0, 0));

    const engine::Fracture& fa = *a.GetComponent<engine::Fracture>();
    EXPECT_EQ(fa.fragmentCount, 8);
    EXPECT_EQ(fa.seed, 42);
    ASSERT_NE(fa.innerMaterial, nullptr);
    EXPECT_EQ(fa.innerMaterial->name, "red");
    EXPECT_EQ(fa.density, 2.5f);
    EXPECT_EQ(fa.refragmentCount, 5);
    EXPECT_FALSE(fa.prepareAhead);
    EXPECT_EQ(fa.HitCount, -2);

    const std::vector<engine::Object*> fragments = a.GetComponent<engine::Fracture>()->Demolish();
    ASSERT_EQ(fragments.size(), 8u);
    EXPECT_TRUE(b.activeSelf());
    EXPECT_FALSE(b.GetComponent<engine::Fracture>()->demolished());
    float mass = 0.0f;
    for (engine::Object* f : fragments) {
        const engine::Fracture& own = *f->GetComponent<engine::Fracture>();
        // The wall's HitCount of -2 is not handed on: fragments start from 0. The 5 comes from
        // refragmentCount, not from the wall's own fragmentCount of 8.
        EXPECT_EQ(own.HitCount, 0);
        EXPECT_EQ(own.FragmentsToMake(), 5);
        mass += f->GetComponent<engine::RigidBody>()->mass;
    }
    // The scale makes the unit box 4 x 3 x 0.5 = 6 cubic units, so density 2.5 gives a mass of 15,
    // checked to one percent.
    EXPECT_NEAR(mass, 2.5f * 6.0f, 0.01f * 15.0f);
    // Same seed, same shape: the other wall breaks the same way where it stands.
    const std::vector<engine::Object*> others = b.GetComponent<engine::Fracture>()->Demolish();
    ASSERT_EQ(others.size(), fragments.size());
    for (size_t i = 0; i < others.size(); ++i)
        EXPECT_NEAR(glm::length(others[i]->transform().position() - fragments[i]->transform().position() -
                                glm::vec3(6, 0, 0)),
                    0.0f, 1e-4f);
}

}  // namespace
