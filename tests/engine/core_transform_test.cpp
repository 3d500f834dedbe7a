#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/core/engine.h"

namespace {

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
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f) << c.x << "," << c.y << "," << c.z;
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
    }
    ExpectNear(engine::EulerFromQuat(engine::QuatFromEuler({-10, 0, 0})), {350, 0, 0});
}

TEST(CoreTransform, EulerOrderIsZThenXThenY) {
    // Z then X then Y: the forward axis after (90, 90, 0) points along +X after pitching down.
    const glm::quat q = engine::QuatFromEuler({0, 90, 0});
    ExpectNear(q * glm::vec3(0, 0, 1), {1, 0, 0});
    const glm::quat pitch = engine::QuatFromEuler({90, 0, 0});
    ExpectNear(pitch * glm::vec3(0, 0, 1), {0, -1, 0});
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
    ExpectNear(child.transform().position(), {12, 0, 0});

    auto& other = e.CreateObject("o");
    other.transform().localPosition = {0, 5, 0};
    child.transform().SetParent(&other.transform(), true);
    ExpectNear(child.transform().position(), {12, 0, 0});
    ExpectNear(child.transform().localPosition, {12, -5, 0});
    ExpectNear(child.transform().lossyScale(), {2, 2, 2});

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
    a.transform().SetAsLastSibling();
    EXPECT_EQ(a.siblingIndex(), 1);
    EXPECT_EQ(b.siblingIndex(), 0);
    EXPECT_EQ(p.transform().GetChild(1), &a.transform());
}

}  // namespace
