/*
 * Checks the transform maths (Euler angles, poses through parents, looking at a point, sibling
 * order) and then the pose cache, which must give the same answers as the transforms. The maths
 * tests compare within a tolerance against values worked out by hand. The cache tests demand exact
 * equality with the transform's own calls, over a small branching tree and a long chain, both
 * before and after objects are moved through the cache.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <glm/gtc/epsilon.hpp>

#include "engine/core/engine.h"

namespace {

// Compares axis by axis, so a failure names the component that is off.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(CoreTransform, EulerAnglesRoundTripInZeroTo360) {
    const glm::vec3 cases[] = {{0, 0, 0},   {10, 20, 30},  {-10, 0, 0},
                               {0, 270, 0}, {45, 180, 90}, {80, 350, 5}};
    for (const glm::vec3& c : cases) {
        const glm::vec3 back = engine::EulerFromQuat(engine::QuatFromEuler(c));
        const glm::quat a = engine::QuatFromEuler(c);
        const glm::quat b = engine::QuatFromEuler(back);
        // Rotations are compared instead of angles, since different angle triples can describe one
        // rotation. A quaternion and its negative are the same rotation too, hence the absolute
        // value of the dot product.
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f) << c.x << "," << c.y << "," << c.z;
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
    }
    // Negative angles come back wrapped into the range: -10 becomes 350.
    ExpectNear(engine::EulerFromQuat(engine::QuatFromEuler({-10, 0, 0})), {350, 0, 0});
}

TEST(CoreTransform, EulerOrderIsZThenXThenY) {
    // Z then X then Y: the forward axis after (90, 90, 0) points along +X after pitching down.
    const glm::quat q = engine::QuatFromEuler({0, 90, 0});
    ExpectNear(q * glm::vec3(0, 0, 1), {1, 0, 0});
    const glm::quat pitch = engine::QuatFromEuler({90, 0, 0});
    ExpectNear(pitch * glm::vec3(0, 0, 1), {0, -1, 0});
    // Turning (1, 0, 0) by 90 about Z gives (0, 1, 0), and then by 90 about X gives (0, 0, 1). The
    // other order would end at (0, 1, 0), so this case tells the two apart.
    const glm::quat zx = engine::QuatFromEuler({90, 0, 90});
    ExpectNear(zx * glm::vec3(1, 0, 0),
               engine::QuatFromEuler({90, 0, 0}) * (engine::QuatFromEuler({0, 0, 90}) * glm::vec3(1, 0, 0)));
}

TEST(CoreTransform, WorldPoseThroughParentsAndReparenting) {
    engine::Engine e;
    auto& parent = e.CreateObject("p");
    parent.transform().localPosition = {10, 0, 0};
    parent.transform().SetLocalEulerAngles({0, 90, 0});
    parent.transform().localScale = glm::vec3(2.0f);
    auto& child = parent.AddChild("c");
    child.transform().localPosition = {0, 0, 1};
    // Scale, then rotation, then translation: (0, 0, 1) doubles to (0, 0, 2), the 90 degree yaw
    // turns it to (2, 0, 0), and the parent's (10, 0, 0) makes it (12, 0, 0).
    ExpectNear(child.transform().position(), {12, 0, 0});

    auto& other = e.CreateObject("o");
    other.transform().localPosition = {0, 5, 0};
    // With true the world pose is kept and the local one is recomputed: under a parent at (0, 5,
    // 0), world (12, 0, 0) becomes local (12, -5, 0). The scale of 2 from the old parent is kept
    // as well.
    child.transform().SetParent(&other.transform(), true);
    ExpectNear(child.transform().position(), {12, 0, 0});
    ExpectNear(child.transform().localPosition, {12, -5, 0});
    ExpectNear(child.transform().lossyScale(), {2, 2, 2});

    // With false the local numbers are kept as they are, so the object moves in the world instead.
    child.transform().SetParent(&parent.transform(), false);
    ExpectNear(child.transform().localPosition, {12, -5, 0});
    EXPECT_EQ(child.parent(), &parent);
}

TEST(CoreTransform, LookAtPointsForwardAtTheTarget) {
    engine::Engine e;
    auto& o = e.CreateObject("o");
    o.transform().localPosition = {1, 2, 3};
    o.transform().LookAt({1, 2, 10});
    ExpectNear(o.transform().forward(), {0, 0, 1});
    // The target lies at (-6, 0, 0) from the object, so forward becomes -X while up stays +Y.
    o.transform().LookAt({-5, 2, 3});
    ExpectNear(o.transform().forward(), {-1, 0, 0});
    ExpectNear(o.transform().up(), {0, 1, 0});
}

TEST(CoreTransform, SiblingOrderMovesToLast) {
    engine::Engine e;
    auto& p = e.CreateObject("p");
    auto& a = p.AddChild("a");
    auto& b = p.AddChild("b");
    EXPECT_EQ(a.siblingIndex(), 0);
    // Moving a from index 0 to the end shifts b down to 0, and GetChild follows the new order.
    a.transform().SetAsLastSibling();
    EXPECT_EQ(a.siblingIndex(), 1);
    EXPECT_EQ(b.siblingIndex(), 0);
    EXPECT_EQ(p.transform().GetChild(1), &a.transform());
}

// The pose cache stands for the transform calls bit for bit, also after it has moved an object
// that others hang below (their cached matrices must be dropped), and past its room.
struct PoseScene {
    PoseScene() {
        place(root, {3, -2, 7}, {10, 35, -20}, {2, 0.5f, 1.5f});
        place(mid, {-1, 4, 0.5f}, {-40, 5, 70}, {1, 3, 0.7f});
        place(a, {0.25f, -3, 2}, {15, -80, 0}, {1, 1, 1});
        place(b, {5, 1, -2}, {0, 0, 33}, {0.5f, 0.5f, 2});
        place(deep, {1, 1, 1}, {60, 10, -5}, {1.2f, 0.8f, 1});
    }
    // Writes the local fields directly, which no cache hears of, so the tests call it only before
    // a cache has read the object.
    static void place(engine::Object& o, glm::vec3 p, glm::vec3 euler, glm::vec3 scale) {
        o.transform().localPosition = p;
        o.transform().SetLocalEulerAngles(euler);
        o.transform().localScale = scale;
    }
    // Every answer of the cache against the transform's own, for each of the transforms.
    static void ExpectSame(engine::PoseCache& cache, const std::vector<engine::Transform*>& all,
                           const std::string& when) {
        // Off the origin on all three axes, so scale, rotation and translation all affect the
        // transformed point.
        const glm::vec3 local{0.3f, -1, 2};
        for (engine::Transform* t : all) {
            const std::string name = when + ", " + t->object().name;
            // Compared with == on purpose: a tolerance would hide a cache that computes the pose
            // in another way and rounds differently.
            EXPECT_TRUE(cache.Position(*t) == t->position()) << name;
            EXPECT_TRUE(cache.Rotation(*t) == t->rotation()) << name;
            EXPECT_TRUE(cache.LossyScale(*t) == t->lossyScale()) << name;
            EXPECT_TRUE(cache.TransformPoint(*t, local) == t->TransformPoint(local)) << name;
        }
    }
    // The order of these members matters: each one is initialised from those above it, and the
    // constructor body, which places the objects, runs after all of them.
    engine::Engine e;
    engine::Object& root = e.CreateObject("root");
    engine::Object& mid = root.AddChild("mid");
    engine::Object& a = mid.AddChild("a");
    engine::Object& b = mid.AddChild("b");
    engine::Object& deep = a.AddChild("deep");
    std::vector<engine::Transform*> all = {&root.transform(), &mid.transform(), &a.transform(),
                                           &b.transform(), &deep.transform()};
};

TEST(CorePoseCache, MovesThroughItDropTheMatricesBelow) {
    PoseScene s;
    engine::PoseCache cache;
    // Besides checking the answers, this makes the cache read all five poses, so the moves below
    // have earlier results to invalidate.
    PoseScene::ExpectSame(cache, s.all, "fresh");
    struct Move {
        engine::Transform* t;
        glm::vec3 position;
        glm::vec3 euler;
    };
    const Move moves[] = {{&s.a.transform(), {4, 4, 4}, {0, 90, 0}},  // a parent with a child
                          {&s.mid.transform(), {-6, 0, 2}, {30, 0, 10}},
                          {&s.deep.transform(), {0, -9, 1}, {5, 5, 5}},  // a leaf
                          {&s.root.transform(), {1, 2, 3}, {-15, 200, 0}}};
    for (const Move& m : moves) {
        const std::string name = m.t->object().name;
        const glm::vec3 oldPosition = m.t->localPosition;
        const glm::quat oldRotation = m.t->localRotation;
        const glm::quat world = engine::QuatFromEuler(m.euler);
        // The move is made on the transform first to learn the local values it should lead to,
        // then undone, then repeated through the cache. Without undoing it, the cache would start
        // from a local pose it had never read.
        m.t->SetPosition(m.position);
        m.t->SetRotation(world);
        const glm::vec3 wantPosition = m.t->localPosition;
        const glm::quat wantRotation = m.t->localRotation;
        m.t->localPosition = oldPosition;  // back to what the cache saw
        m.t->localRotation = oldRotation;
        cache.SetPosition(*m.t, m.position);
        cache.SetRotation(*m.t, world);
        EXPECT_TRUE(m.t->localPosition == wantPosition) << name;
        EXPECT_TRUE(m.t->localRotation == wantRotation) << name;
        // All five are checked after each move, because a move changes everything below it: moving
        // mid also shifts a, b and deep. The moves add up, each starting from the poses the last
        // one left.
        PoseScene::ExpectSame(cache, s.all, "after moving " + name);
    }
}

TEST(CorePoseCache, ChainsLongerThanItsRoom) {
    PoseScene s;
    std::vector<engine::Transform*> chain;
    engine::Object* link = &s.root;
    // Each link hangs below the one before it, so the last has 39 links and the root above it.
    for (int i = 0; i < 40; ++i) {
        link = &link->AddChild("link" + std::to_string(i));
        // Position and angles vary with i, so a mix-up between links would show: link 10 sits at
        // (1, 1, -0.3) with angles (70, 3, -10). Scales close to 1 keep the product over 40 links
        // moderate, about 1.5 along x.
        PoseScene::place(*link, {0.1f * float(i), 1, -0.3f}, {float(i) * 7, 3, -float(i)}, {1.01f, 0.99f, 1});
        chain.push_back(&link->transform());
    }
    engine::PoseCache cache;
    PoseScene::ExpectSame(cache, chain, "down the chain");
    // Now the deepest link is asked for first, so its answer cannot build on a parent asked for
    // just before.
    std::reverse(chain.begin(), chain.end());
    PoseScene::ExpectSame(cache, chain, "up the chain");
    // The chain is still reversed here, so index 30 is link 9 (39 - 30).
    cache.SetPosition(*chain[30], {7, 7, -7});  // the tenth link: thirty below it
    // Back to top-down order, so the nine links above the moved one, which must not have changed,
    // are checked before those below it.
    std::reverse(chain.begin(), chain.end());
    PoseScene::ExpectSame(cache, chain, "after moving a link");
}

}  // namespace
