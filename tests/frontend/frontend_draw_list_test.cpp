#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/media/mesh.h"
#include "frontend/draw_list.h"

namespace {

using frontend::DrawItem;
using frontend::InstanceBatch;

class FrontendDrawList : public ::testing::Test {
  protected:
    DrawItem At(const engine::Mesh& mesh, glm::vec3 position, bool transparent = false,
                const void* texture = nullptr) {
        DrawItem item;
        item.mesh = &mesh;
        item.texture = texture;
        item.model = glm::translate(glm::mat4(1.0f), position);
        item.transparent = transparent;
        return item;
    }
    engine::Mesh box = engine::Mesh::Box();
    engine::Mesh sphere = engine::Mesh::Sphere();
    int textureA = 0;
};

TEST_F(FrontendDrawList, OpaqueItemsShareOneBatchPerMeshAndTexture) {
    // Interleaved meshes and textures, lined up away from the camera: each batch holds every copy.
    std::vector<DrawItem> items = {At(box, {0, 0, 1}),    At(sphere, {0, 0, 2}),
                                   At(box, {0, 0, 3}),    At(box, {0, 0, 4}, false, &textureA),
                                   At(sphere, {0, 0, 5}), At(box, {0, 0, 6})};
    const frontend::DrawPlan plan = frontend::PlanDraws(items, glm::vec3(0.0f));
    ASSERT_EQ(plan.opaque.size(), 3u);
    EXPECT_EQ(plan.opaque[0].mesh, &box);
    EXPECT_EQ(plan.opaque[0].texture, nullptr);
    EXPECT_EQ(plan.opaque[0].count, 3u);
    EXPECT_EQ(plan.opaque[1].mesh, &sphere);
    EXPECT_EQ(plan.opaque[1].count, 2u);
    EXPECT_EQ(plan.opaque[2].texture, &textureA);
    EXPECT_EQ(plan.opaque[2].count, 1u);
    // Each batch's instances are its own items, in their original order.
    const InstanceBatch& boxes = plan.opaque[0];
    EXPECT_FLOAT_EQ(plan.items[boxes.first + 0].model[3].z, 1.0f);
    EXPECT_FLOAT_EQ(plan.items[boxes.first + 1].model[3].z, 3.0f);
    EXPECT_FLOAT_EQ(plan.items[boxes.first + 2].model[3].z, 6.0f);
    EXPECT_TRUE(plan.transparent.empty());
}

TEST_F(FrontendDrawList, OpaqueItemsGoNearToFarWithLargeOnesLast) {
    // Boxes at 10 m and 2 m, a sphere at 5 m, and a textured ground slab under the camera: the
    // slab's far side is 70 m off, so it goes last though its centre is the nearest.
    std::vector<DrawItem> items = {At(box, {0, 0, 10}), At(sphere, {0, 0, 5}), At(box, {0, 0, 2}),
                                   At(box, {0, -1, 0}, false, &textureA)};
    items[3].model = glm::scale(items[3].model, glm::vec3(100, 1, 100));
    const frontend::DrawPlan plan = frontend::PlanDraws(items, glm::vec3(0.0f));
    ASSERT_EQ(plan.opaque.size(), 3u);
    EXPECT_EQ(plan.opaque[0].mesh, &box);
    ASSERT_EQ(plan.opaque[0].count, 2u);
    EXPECT_FLOAT_EQ(plan.items[plan.opaque[0].first].model[3].z, 2.0f);
    EXPECT_FLOAT_EQ(plan.items[plan.opaque[0].first + 1].model[3].z, 10.0f);
    EXPECT_EQ(plan.opaque[1].mesh, &sphere);
    EXPECT_EQ(plan.opaque[2].texture, &textureA);
    // From the far end the boxes turn round.
    const frontend::DrawPlan back = frontend::PlanDraws(items, glm::vec3(0, 0, 12));
    EXPECT_FLOAT_EQ(back.items[back.opaque[0].first].model[3].z, 10.0f);
}

TEST_F(FrontendDrawList, BatchesKeepApartWhatIsShadedApart) {
    // One mesh and texture; each item asks for other shading, the last two for the same.
    std::vector<DrawItem> items(5, At(box, {0, 0, 3}, false, &textureA));
    items[1].unlit = true;
    items[2].receiveShadows = false;
    items[3].waves = 0.2f;
    items[4].waves = 0.4f;
    const frontend::DrawPlan plan = frontend::PlanDraws(items, glm::vec3(0.0f));
    ASSERT_EQ(plan.opaque.size(), 4u);
    for (const InstanceBatch& b : plan.opaque) {
        for (size_t i = b.first; i < b.first + b.count; ++i) {
            const DrawItem& item = plan.items[i];
            EXPECT_EQ(item.unlit, b.unlit);
            EXPECT_EQ(item.receiveShadows, b.receiveShadows);
            EXPECT_EQ(item.waves > 0.0f, b.waves);
        }
    }
    EXPECT_EQ(plan.opaque.back().count, 2u) << "the two wave heights share a program";
    // The shadow map takes depth alone: one batch for the mesh, whatever the texture or shading.
    items.push_back(At(box, {0, 0, 4}));
    const frontend::DrawPlan withPlain = frontend::PlanDraws(items, glm::vec3(0.0f));
    ASSERT_EQ(withPlain.shadowCasters.size(), 1u);
    EXPECT_EQ(withPlain.shadowCasters[0].count, 6u);
    // Neighbouring transparent copies merge only when shaded alike.
    std::vector<DrawItem> glass = {At(box, {0, 0, 9}, true), At(box, {0, 0, 8}, true),
                                   At(box, {0, 0, 7}, true)};
    glass[2].unlit = true;
    const frontend::DrawPlan seeThrough = frontend::PlanDraws(glass, glm::vec3(0.0f));
    ASSERT_EQ(seeThrough.transparent.size(), 2u);
    EXPECT_EQ(seeThrough.transparent[0].count, 2u);
    EXPECT_TRUE(seeThrough.transparent[1].unlit);
}

TEST_F(FrontendDrawList, ThousandsOfCopiesAreOneInstancedBatch) {
    std::vector<DrawItem> items;
    for (int i = 0; i < 2000; ++i) items.push_back(At(box, {float(i % 50), 0, float(i / 50)}));
    const frontend::DrawPlan plan = frontend::PlanDraws(items, glm::vec3(0.0f));
    ASSERT_EQ(plan.opaque.size(), 1u);
    EXPECT_EQ(plan.opaque[0].count, 2000u);
    ASSERT_EQ(plan.shadowCasters.size(), 1u);
    EXPECT_EQ(plan.shadowCasters[0].count, 2000u);
}

TEST_F(FrontendDrawList, TransparentItemsAreDrawnFarToNear) {
    std::vector<DrawItem> items = {At(box, {0, 0, 5}, true), At(box, {0, 0, 20}, true),
                                   At(sphere, {0, 0, 10}, true), At(box, {0, 0, 1}, false)};
    const frontend::DrawPlan plan = frontend::PlanDraws(items, glm::vec3(0, 0, 0));
    ASSERT_EQ(plan.transparent.size(), 3u);
    std::vector<float> depths;
    for (const InstanceBatch& b : plan.transparent) {
        ASSERT_EQ(b.count, 1u);
        depths.push_back(plan.items[b.first].model[3].z);
    }
    EXPECT_EQ(depths, (std::vector<float>{20, 10, 5}));
    // Seen from the other side the order turns round.
    const frontend::DrawPlan back = frontend::PlanDraws(items, glm::vec3(0, 0, 30));
    EXPECT_FLOAT_EQ(back.items[back.transparent.front().first].model[3].z, 5.0f);
}

TEST_F(FrontendDrawList, NeighbouringTransparentCopiesMergeButNeverReorder) {
    // Far box, far box, middle sphere, near box: the two far boxes merge, the near one may not
    // join them across the sphere.
    std::vector<DrawItem> items = {At(box, {0, 0, 3}, true), At(box, {0, 0, 30}, true),
                                   At(sphere, {0, 0, 10}, true), At(box, {0, 0, 29}, true)};
    const frontend::DrawPlan plan = frontend::PlanDraws(items, glm::vec3(0.0f));
    ASSERT_EQ(plan.transparent.size(), 3u);
    EXPECT_EQ(plan.transparent[0].mesh, &box);
    EXPECT_EQ(plan.transparent[0].count, 2u);
    EXPECT_EQ(plan.transparent[1].mesh, &sphere);
    EXPECT_EQ(plan.transparent[2].mesh, &box);
    EXPECT_FLOAT_EQ(plan.items[plan.transparent[2].first].model[3].z, 3.0f);
}

TEST_F(FrontendDrawList, ShadowCastersLeaveOutNonCastersAndItemsWithoutMesh) {
    std::vector<DrawItem> items = {At(box, {0, 0, 1}), At(box, {0, 0, 2}), At(sphere, {0, 0, 3})};
    items[1].castShadows = false;
    items.push_back(DrawItem{});  // no mesh
    const frontend::DrawPlan plan = frontend::PlanDraws(items, glm::vec3(0.0f));
    size_t casters = 0;
    for (const InstanceBatch& b : plan.shadowCasters) casters += b.count;
    EXPECT_EQ(casters, 2u);
    size_t drawn = 0;
    for (const InstanceBatch& b : plan.opaque) drawn += b.count;
    EXPECT_EQ(drawn, 3u);
}

TEST_F(FrontendDrawList, SortingMeasuresFromTheMeshCentre) {
    // A mesh whose vertices sit far from its origin sorts by where it is drawn, not by its origin.
    engine::Mesh offset;
    offset.SetVertices({{0, 0, 50}, {1, 0, 50}, {0, 1, 50}});
    offset.SetTriangles({0, 1, 2});
    std::vector<DrawItem> items = {At(offset, {0, 0, 0}, true), At(box, {0, 0, 20}, true)};
    const frontend::DrawPlan plan = frontend::PlanDraws(items, glm::vec3(0.0f));
    ASSERT_EQ(plan.transparent.size(), 2u);
    EXPECT_EQ(plan.transparent[0].mesh, &offset);
}

TEST_F(FrontendDrawList, ClipVolumeKeepsWhatReachesIntoIt) {
    // A camera at the origin looking down -z with a 90 degree view out to 100 m.
    const glm::mat4 viewProjection = glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 100.0f);
    struct Case {
        const char* what;
        glm::vec3 position;
        glm::vec3 scale;
        bool seen;
    };
    const Case cases[] = {
        {"ahead", {0, 0, -10}, {1, 1, 1}, true},
        {"behind", {0, 0, 10}, {1, 1, 1}, false},
        {"beyond the far plane", {0, 0, -110}, {1, 1, 1}, false},
        {"off to the side", {30, 0, -10}, {1, 1, 1}, false},
        // Its centre is outside, but scaled along x it reaches across the edge.
        {"a long wall whose centre is off to the side", {30, 0, -10}, {50, 1, 1}, true},
        {"straddling the camera", {0, 0, 0}, {1, 1, 1}, true},
    };
    for (const Case& c : cases) {
        DrawItem item = At(box, c.position);
        item.model = glm::scale(item.model, c.scale);
        EXPECT_EQ(frontend::InClipVolume(item, viewProjection), c.seen) << c.what;
    }
    EXPECT_FALSE(frontend::InClipVolume(DrawItem{}, viewProjection)) << "no mesh";
}

TEST_F(FrontendDrawList, CullingDropsUnseenItemsButKeepsCastersOfTheShadowVolume) {
    // Ahead (seen), behind the camera but inside the shadow volume (casts only), and behind and
    // outside it (neither).
    const glm::mat4 view = glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 100.0f);
    const glm::mat4 shadow = glm::ortho(-20.0f, 20.0f, -20.0f, 20.0f, -20.0f, 20.0f);
    std::vector<DrawItem> items = {At(box, {0, 0, -10}), At(box, {0, 0, 10}), At(box, {0, 0, 60}),
                                   At(sphere, {0, 0, 10}, true)};
    items[3].castShadows = false;  // as for every transparent item
    const frontend::DrawPlan plan = frontend::PlanDraws(items, glm::vec3(0.0f), {&view, &shadow});
    ASSERT_EQ(plan.opaque.size(), 1u);
    EXPECT_EQ(plan.opaque[0].count, 1u);
    EXPECT_FLOAT_EQ(plan.items[plan.opaque[0].first].model[3].z, -10.0f);
    EXPECT_TRUE(plan.transparent.empty());
    ASSERT_EQ(plan.shadowCasters.size(), 1u);
    EXPECT_EQ(plan.shadowCasters[0].count, 2u);
    // Without volumes nothing is dropped.
    const frontend::DrawPlan all = frontend::PlanDraws(items, glm::vec3(0.0f));
    EXPECT_EQ(all.opaque[0].count, 3u);
    EXPECT_EQ(all.transparent.size(), 1u);
}

}  // namespace

namespace {

// Per-vertex lighting is chosen only for meshes whose every face is flat.
TEST(FrontendFlatFaces, OnlyMeshesWhoseTrianglesKeepOneNormalAreFlat) {
    engine::Mesh bent = engine::Mesh::Box();
    std::vector<glm::vec3> normals = bent.normals();
    normals[bent.triangles()[4]] = glm::normalize(normals[bent.triangles()[4]] + glm::vec3(0.0f, 0.3f, 0.0f));
    bent.SetNormals(normals);
    engine::Mesh bare;  // no normals: read as straight up in every corner
    bare.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    bare.SetTriangles({0, 1, 2});
    struct Case {
        const char* what;
        engine::Mesh mesh;
        bool flat;
    };
    const Case cases[] = {
        {"a box", engine::Mesh::Box(), true},
        {"a plane", engine::Mesh::Plane({4.0f, 4.0f}, 3), true},
        {"a box with one corner's normal bent", bent, false},
        {"a mesh without normals", bare, true},
        {"a sphere", engine::Mesh::Sphere(), false},
        {"a cylinder's rounded side", engine::Mesh::Cylinder(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(frontend::HasFlatFaces(c.mesh), c.flat) << c.what;
}

// A batch's reach is how far its farthest item's bounds go from the camera: fog is summed only
// for batches that reach where it starts, so one far copy must carry the whole batch.
TEST_F(FrontendDrawList, ABatchReachesAsFarAsItsFarthestItem) {
    // A unit box and a sphere of unit bounds: each reaches half the bounds' diagonal past its centre.
    const float radius = 0.5f * std::sqrt(3.0f);
    std::vector<DrawItem> items = {At(box, {0, 0, 5}),        At(box, {0, 0, 60}),
                                   At(box, {0, 0, 20}),       At(sphere, {0, 0, 8}),
                                   At(box, {0, 0, 30}, true), At(box, {0, 0, 12}, true)};
    const frontend::DrawPlan plan = frontend::PlanDraws(items, glm::vec3(0.0f));
    ASSERT_EQ(plan.opaque.size(), 2u);
    EXPECT_EQ(plan.opaque[0].mesh, &box);
    EXPECT_NEAR(plan.opaque[0].reach, 60.0f + radius, 1e-3f);
    EXPECT_NEAR(plan.opaque[1].reach, 8.0f + radius, 1e-3f);
    // The transparent copies merge into one batch, which reaches as far as the first of them.
    ASSERT_EQ(plan.transparent.size(), 1u);
    EXPECT_NEAR(plan.transparent[0].reach, 30.0f + radius, 1e-3f);
}

}  // namespace
