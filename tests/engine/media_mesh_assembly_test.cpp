/*
 * Checks that meshes can be built from placed, coloured parts and offered as assets under an id. A
 * winding helper compares triangles with their normals, before and after assembly. The second test
 * registers a recipe first and then looks it up through a library.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/content/assets.h"
#include "engine/media/mesh_assembly.h"

namespace {

using engine::Mesh;

// Each triangle's winding agrees with its corners' normals (faces point outward).
void ExpectOutward(const Mesh& m) {
    const auto& t = m.triangles();
    // A failed ASSERT leaves this helper only; the calling test carries on.
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const glm::vec3 a = m.vertices()[t[i]], b = m.vertices()[t[i + 1]], c = m.vertices()[t[i + 2]];
        const glm::vec3 n = m.normals()[t[i]] + m.normals()[t[i + 1]] + m.normals()[t[i + 2]];
        ASSERT_GT(glm::dot(glm::cross(b - a, c - a), n), 0.0f) << "triangle " << i / 3;
    }
}

TEST(MeshAssembly, PartsArePlacedPaintedAndKeepTheirFacesOutward) {
    const Mesh box = Mesh::Box();
    ExpectOutward(box);
    const glm::vec4 red(1, 0, 0, 1), blue(0, 0, 1, 1);
    // Vertices follow the order of the parts, so the second box starts at index box.vertexCount().
    // Its scale of -1 in x reverses orientation, so its triangles must be rewound.
    const Mesh m = engine::AssembleMesh(
        {{box, engine::Place({2, 0, 0}), red}, {box, engine::Place({0, 0, 0}, {0, 0, 0}, {-1, 2, 1}), blue}},
        "pair");
    EXPECT_EQ(m.name, "pair");
    EXPECT_TRUE(m.Validate().empty()) << m.Validate();
    ASSERT_EQ(m.vertexCount(), box.vertexCount() * 2);
    ASSERT_EQ(m.triangleCount(), box.triangleCount() * 2);
    ASSERT_EQ(m.colors().size(), m.vertexCount());
    for (size_t i = 0; i < box.vertexCount(); ++i) {
        EXPECT_EQ(m.colors()[i], red);
        EXPECT_EQ(m.colors()[box.vertexCount() + i], blue);
        EXPECT_NEAR(m.vertices()[i].x, box.vertices()[i].x + 2.0f, 1e-5f);
        EXPECT_NEAR(m.vertices()[box.vertexCount() + i].y, box.vertices()[i].y * 2.0f, 1e-5f);
    }
    // The second part is mirrored in x: its faces still point outward.
    ExpectOutward(m);
    // The box reaches 0.5 from its centre: 0.5 + 2 gives 2.5 in x, and 0.5 * 2 gives 1 in y.
    EXPECT_NEAR(m.bounds().max.x, 2.5f, 1e-5f);
    EXPECT_NEAR(m.bounds().max.y, 1.0f, 1e-5f);
}

TEST(MeshAssembly, RecipesAreMeshAssetsAndAnIdIsTakenOnce) {
    engine::RegisterMeshRecipe("test_pair", [] {
        return engine::AssembleMesh({{Mesh::Box(), glm::mat4(1.0f), glm::vec4(1.0f)}}, "test_pair");
    });
    EXPECT_THROW(engine::RegisterMeshRecipe("test_pair", [] { return Mesh::Box(); }), std::logic_error);
    engine::AssetLibrary assets;
    const auto made = assets.Find<Mesh>("test_pair");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->vertexCount(), Mesh::Box().vertexCount());
    // Comparing the pointers shows that the recipe's result is kept and shared, not rebuilt per
    // lookup.
    EXPECT_EQ(assets.Find<Mesh>("test_pair"), made);
    EXPECT_NE(assets.Find<Mesh>("box"), nullptr);  // the primitives come first
    EXPECT_EQ(assets.Find<Mesh>("no_such_mesh"), nullptr);
}

}  // namespace
