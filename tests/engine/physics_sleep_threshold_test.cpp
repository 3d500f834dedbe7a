// A body's sleep threshold: slower than it for two seconds, the body falls asleep.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/physics/rigid_body.h"
#include "tests/engine/physics_fixture.h"

using namespace engine;
using namespace physics_test;

TEST(PhysicsSleepThreshold, ABodySlowerThanItsThresholdFallsAsleepAndStops) {
    struct Case {
        const char* name;
        float atStart;  // threshold when the body enters the world
        float later;    // set after its first step
        bool sleeps;
    };
    for (const Case& c : {Case{"default", 0.1f, 0.1f, false}, Case{"set before", 0.5f, 0.5f, true},
                          Case{"raised later", 0.1f, 0.5f, true}, Case{"lowered later", 0.5f, 0.1f, false}}) {
        SCOPED_TRACE(c.name);
        Engine e;
        Object& drifter = Box(e, "drifter", {0, 5, 0}, {1, 1, 1});
        RigidBody& rb = Body(drifter, false);
        rb.useGravity = false;
        rb.angularDrag = 0.0f;
        rb.sleepThreshold = c.atStart;
        rb.SetVelocity({0.3f, 0, 0});
        Steps(e, 1);
        rb.sleepThreshold = c.later;
        Steps(e, 150);  // three seconds at 0.3 units per second
        EXPECT_EQ(rb.IsSleeping(), c.sleeps);
        const float x = drifter.transform().position().x;
        Steps(e, 50);
        EXPECT_EQ(drifter.transform().position().x == x, c.sleeps);
    }
}
