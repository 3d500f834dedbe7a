#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/ragdoll.h"
#include "engine/physics/rigid_body.h"
#include "tests/engine/physics_fixture.h"

using namespace engine;
using namespace physics_test;

namespace {

constexpr int kBones = 10;
constexpr float kSpacing = 0.4f;

// A chain of bones, each a child of the one before, joined at their meeting points.
struct Figure {
    explicit Figure(Engine& e) : model(e.CreateObject("model")) {
        model.transform().SetPosition({0, 2, 0});
        Object* parent = &model;
        for (int i = 0; i < kBones; ++i) {
            Object& bone = e.CreateObject("bone" + std::to_string(i), parent);
            bone.transform().localPosition = {i == 0 ? 0.0f : kSpacing, 0, 0};
            auto& box = bone.AddComponent<BoxCollider>();
            box.size = {0.36f, 0.15f, 0.15f};
            auto& rb = bone.AddComponent<RigidBody>();
            rb.isKinematic = true;
            rb.mass = 2.0f;
            if (i > 0) {
                auto& joint = bone.AddComponent<Joint>();
                joint.connectedBody = bones.back();
                joint.anchor = {-kSpacing / 2, 0, 0};
                joint.axis = {1, 0, 0};
            }
            bones.push_back(&rb);
            parent = &bone;
        }
        ragdoll = &model.AddComponent<Ragdoll>();
    }
    // Worst gap between where a joint's two bodies put their shared anchor.
    float WorstJointGap() const {
        float worst = 0.0f;
        for (int i = 1; i < kBones; ++i) {
            const glm::vec3 fromChild = bones[size_t(i)]->transform().TransformPoint({-kSpacing / 2, 0, 0});
            const glm::vec3 fromParent =
                bones[size_t(i - 1)]->transform().TransformPoint({kSpacing / 2, 0, 0});
            worst = std::max(worst, glm::length(fromChild - fromParent));
        }
        return worst;
    }
    Object& model;
    std::vector<RigidBody*> bones;
    Ragdoll* ragdoll;
};

}  // namespace

TEST(Ragdoll, KinematicBonesFollowTheModel) {
    Engine e;
    Box(e, "ground", {0, -0.5f, 0}, {20, 1, 20});
    Figure f(e);
    ASSERT_EQ(f.ragdoll->bodies().size(), size_t(kBones));
    EXPECT_TRUE(f.ragdoll->isKinematic());
    for (int i = 0; i < 30; ++i) {
        f.model.transform().Translate({0.01f, 0, 0});
        e.RunFrame();
    }
    EXPECT_NEAR(f.bones[0]->transform().position().y, 2.0f, 1e-5f);
    EXPECT_NEAR(f.bones[0]->transform().position().x, 0.3f, 1e-4f);
    // A probe ray meets the bones where the model put them.
    auto hit = e.physics().Raycast({0.3f + kSpacing * 3, 5, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->object(), &f.bones[3]->object());
}

TEST(Ragdoll, ReleasedFallsAndComesToRestInOnePiece) {
    Engine e;
    Box(e, "ground", {0, -0.5f, 0}, {20, 1, 20});
    Figure f(e);
    e.RunFrame();
    f.ragdoll->SetKinematic(false);
    for (RigidBody* b : f.bones) b->AddForce({0, 0, 2}, ForceMode::Impulse);  // a shove, as at a death
    float worstInFlight = 0.0f;
    for (int i = 0; i < 300; ++i) {
        e.RunFrame();
        worstInFlight = std::max(worstInFlight, f.WorstJointGap());
    }
    EXPECT_LT(worstInFlight, 0.05f);
    EXPECT_LT(f.WorstJointGap(), 0.02f);
    for (RigidBody* b : f.bones) {
        EXPECT_LT(b->transform().position().y, 0.3f) << b->object().name;
        EXPECT_GT(b->transform().position().y, 0.0f) << b->object().name;
        EXPECT_LT(glm::length(b->velocity()), 0.1f) << b->object().name;
    }
}

TEST(Ragdoll, JointWaitsForBothBodiesAndLetsGoWhenOneLeaves) {
    Engine e;
    Object& anchor = Box(e, "anchor", {0, 3, 0}, {0.2f, 0.2f, 0.2f});
    Body(anchor, true);
    Object& hanging = Box(e, "hanging", {0, 2.5f, 0}, {0.2f, 0.6f, 0.2f});
    Body(hanging, false);
    auto& joint = hanging.AddComponent<Joint>();
    joint.anchor = {0, 0.5f, 0};
    joint.connectedBody = anchor.GetComponent<RigidBody>();
    Steps(e, 50);
    EXPECT_NEAR(hanging.transform().position().y, 2.5f, 0.05f);  // held
    anchor.SetActive(false);
    Steps(e, 50);
    EXPECT_LT(hanging.transform().position().y, 0.0f);  // let go: falls freely
}
