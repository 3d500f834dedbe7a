/*
 * Checks a skinned mesh built from boxes that each ride on one bone. The fixture holds a template
 * figure; its tests clone it through Live, move or remove bones, and compare the skinned positions
 * with the mesh's bind vertices shifted or turned by hand. Each box takes 24 vertices in list
 * order, so 0 to 23 belong to the body and 24 to 47 to the arm. The last test calls the mesh
 * builder directly, with no engine.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "engine/media/skinned_mesh_renderer.h"

namespace {

using engine::Object;
using engine::SkinnedMeshRenderer;

// One distance covers all three axes, and the message prints both points because the distance
// alone would not show which way they differ.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, const char* what) {
    EXPECT_NEAR(glm::distance(a, b), 0.0f, 1e-4f) << what << ": (" << a.x << ", " << a.y << ", " << a.z
                                                  << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
}

// A model with a body bone and an arm bone hanging off its right shoulder, built from boxes.
class MediaSkinned : public ::testing::Test {
  protected:
    MediaSkinned() {
        figure = new Object("Figure");
        Object& body = figure->AddChild("Body");
        body.transform().localPosition = {0, 1, 0};
        Object& arm = body.AddChild("Arm");
        // Local to the body, so the arm's pivot in the figure is (0, 1, 0) + (0.5, 0.5, 0) = (0.5,
        // 1.5, 0), the shoulder used below.
        arm.transform().localPosition = {0.5f, 0.5f, 0};
        auto& skin = figure->AddComponent<SkinnedMeshRenderer>();
        // Centres are in bone space: the arm box is 1 long and centred at x 0.5, so it reaches
        // from the shoulder at x 0 to x 1.
        skin.boxes = {
            {"Body", {0, 0, 0}, {0.8f, 1.0f, 0.4f}, glm::quat(1, 0, 0, 0), glm::vec4(1, 0, 0, 1)},
            {"Arm", {0.5f, 0, 0}, {1.0f, 0.2f, 0.2f}, glm::quat(1, 0, 0, 0), glm::vec4(0, 0, 1, 1)}};
        // Ownership passes to templ here; figure stays as a plain pointer so a test can edit the
        // template before cloning it.
        templ.reset(figure);
    }
    // Instantiate wakes the copy before it returns, so bones and mesh are ready without running a
    // frame, and the move to `at` comes too late to enter the bind pose.
    SkinnedMeshRenderer& Live(const glm::vec3& at) {
        Object& o = engine.Instantiate(*templ);
        o.transform().localPosition = at;
        return *o.GetComponent<SkinnedMeshRenderer>();
    }
    engine::Engine engine;
    Object* figure;
    std::unique_ptr<Object> templ;
};

TEST_F(MediaSkinned, BoxesFollowTheirBonesWhenABoneTurns) {
    // Instantiated at the origin, then moved: the bind pose is the pose at wake.
    SkinnedMeshRenderer& skin = Live({0, 0, 0});
    ASSERT_NE(skin.mesh, nullptr);
    EXPECT_EQ(skin.mesh->Validate(), "");
    ASSERT_EQ(skin.bones.size(), 2u);
    EXPECT_EQ(skin.bones[1]->name, "Arm");
    // Two boxes of 6 faces with 4 vertices each: 2 * 6 * 4 = 48.
    EXPECT_EQ(skin.mesh->vertexCount(), 48u);
    EXPECT_EQ(skin.mesh->colors()[24], glm::vec4(0, 0, 1, 1));

    std::vector<glm::vec3> at;
    skin.ComputeSkinnedPositions(at);
    ASSERT_EQ(at.size(), 48u);
    // No bone has moved since the wake, so each bone's matrix cancels its bind pose and the mesh's
    // own vertices come back.
    for (size_t i = 0; i < at.size(); ++i) ExpectNear(at[i], skin.mesh->vertices()[i], "bind pose");

    // Turn the arm 90 degrees about Z at the shoulder and move the whole figure.
    Object& figureObj = skin.object();
    figureObj.transform().localPosition = {10, 0, 0};
    Object& arm = *skin.bones[1];
    arm.transform().localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    skin.ComputeSkinnedPositions(at);

    // The bind shoulder (0.5, 1.5, 0) carried along by the figure's move of 10 in x.
    const glm::vec3 shoulder(10.5f, 1.5f, 0.0f);
    for (size_t i = 0; i < 24; ++i)
        ExpectNear(at[i], skin.mesh->vertices()[i] + glm::vec3(10, 0, 0), "body only moved");
    for (size_t i = 24; i < 48; ++i) {
        // In bind space the arm vertex sits at `rel` from the shoulder; turned, x goes to y.
        const glm::vec3 rel = skin.mesh->vertices()[i] - glm::vec3(0.5f, 1.5f, 0.0f);
        // A far corner at rel (1, 0.1, 0.1) lands at (-0.1, 1, 0.1) from the moved shoulder.
        ExpectNear(at[i], shoulder + glm::vec3(-rel.y, rel.x, rel.z), "arm turned");
    }
    // The arm's far end now points up.
    float highest = -1e9f;
    for (size_t i = 24; i < 48; ++i) highest = std::max(highest, at[i].y);
    EXPECT_NEAR(highest, 1.5f + 1.0f, 1e-4f);

    std::vector<glm::vec3> positions, normals;
    skin.ComputeSkinned(positions, normals);
    // Compared exactly: both functions must give the same positions, not merely close ones.
    EXPECT_EQ(positions, at);
    for (size_t i = 24; i < 48; ++i) {
        const glm::vec3 n = skin.mesh->normals()[i];
        // Normals take the bone's turn but neither the shoulder offset nor the figure's move.
        ExpectNear(normals[i], glm::vec3(-n.y, n.x, n.z), "arm normal turned");
    }
}

TEST_F(MediaSkinned, EachCopyResolvesItsOwnBones) {
    SkinnedMeshRenderer& a = Live({0, 0, 0});
    SkinnedMeshRenderer& b = Live({0, 0, 5});
    EXPECT_TRUE(templ->GetComponent<SkinnedMeshRenderer>()->bones.empty()) << "the template never wakes";
    EXPECT_EQ(&a.bones[1]->root(), &a.object());
    EXPECT_EQ(&b.bones[1]->root(), &b.object());
    // Vertex 30 is in the arm's range, so it would rise by 1 if both copies shared one arm bone.
    b.bones[1]->transform().localPosition.y += 1.0f;
    std::vector<glm::vec3> pa;
    a.ComputeSkinnedPositions(pa);
    ExpectNear(pa[30], a.mesh->vertices()[30], "a's arm is not b's");
}

TEST_F(MediaSkinned, ADestroyedBoneLeavesItsPartWithTheFigure) {
    SkinnedMeshRenderer& skin = Live({0, 0, 0});
    engine.Destroy(*skin.bones[1]);
    skin.object().transform().localPosition = {0, 0, 3};
    std::vector<glm::vec3> at;
    skin.ComputeSkinnedPositions(at);
    ASSERT_EQ(at.size(), 48u);
    // The arm's vertices stay in the output and follow the figure's shift of 3 in z from their
    // bind places.
    for (size_t i = 24; i < 48; ++i)
        ExpectNear(at[i], skin.mesh->vertices()[i] + glm::vec3(0, 0, 3), "arm on figure");
}

TEST_F(MediaSkinned, AnUnknownBoneNameFailsTheWakeAndDrawsNothing) {
    // Edits the template before cloning, so the copy wakes with a third box whose bone name
    // matches no child.
    figure->GetComponent<SkinnedMeshRenderer>()->boxes.push_back({"Tail"});
    const uint64_t before = engine.failureCount();
    SkinnedMeshRenderer& skin = Live({0, 0, 0});
    EXPECT_EQ(engine.failureCount(), before + 1);
    EXPECT_EQ(skin.mesh, nullptr);
    // Starts with one point, so the empty result shows that the call clears its output.
    std::vector<glm::vec3> at{glm::vec3(1)};
    skin.ComputeSkinnedPositions(at);
    EXPECT_TRUE(at.empty());
}

TEST(MediaSkinnedBuild, BindPosesInvertTheBonePosesAndBadBonesThrow) {
    const glm::mat4 pose = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
    engine::Mesh m = engine::BuildSkinnedFromBoxes({{0, {0, 0, 0}, {2, 2, 2}}}, {pose});
    ASSERT_EQ(m.bindPoses().size(), 1u);
    const glm::mat4 identity = pose * m.bindPoses()[0];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(identity[c][r], c == r ? 1.0f : 0.0f, 1e-6f);
    // A box of size 2 about the bone at (1, 2, 3) reaches 1 to each side, so the mesh's vertices
    // are in the space of the poses, not of the bone.
    EXPECT_EQ(m.bounds().min, glm::vec3(0, 1, 2));
    EXPECT_EQ(m.bounds().max, glm::vec3(2, 3, 4));

    // With one pose the only valid bone index is 0; both the index just past the end and a
    // negative one must throw.
    EXPECT_THROW(engine::BuildSkinnedFromBoxes({{1}}, {pose}), std::invalid_argument);
    EXPECT_THROW(engine::BuildSkinnedFromBoxes({{-1}}, {pose}), std::invalid_argument);
}

}  // namespace
