// A body's velocity is read from its Bullet body while it has one, and from nothing after that
// body is freed (disabled) or before a new one is made (enabled again).
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/rigid_body.h"
#include "tests/engine/physics_fixture.h"

using namespace engine;
using namespace physics_test;

TEST(PhysicsBodyVelocity, ADisabledBodyHasNoneAndAReEnabledOneStartsStill) {
    Engine e;
    RigidBody& rb = Body(Box(e, "crate", {0, 10, 0}, {1, 1, 1}), false);
    rb.useGravity = false;
    rb.SetVelocity({3, 0, 0});
    const auto frames = [&] {
        for (int i = 0; i < 5; ++i) e.RunFrame();  // past the first step, which takes the pending velocity
    };
    frames();
    EXPECT_NEAR(rb.velocity().x, 3.0f, 1e-4f);
    rb.SetEnabled(false);
    EXPECT_EQ(rb.velocity(), glm::vec3(0.0f));
    frames();
    EXPECT_EQ(rb.velocity(), glm::vec3(0.0f));
    rb.SetEnabled(true);
    frames();
    EXPECT_EQ(rb.velocity(), glm::vec3(0.0f));
    rb.SetVelocity({0, 0, -2});
    frames();
    EXPECT_NEAR(rb.velocity().z, -2.0f, 1e-4f);
}
