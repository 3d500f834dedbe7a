// The layer rule between bodies follows layer changes and colliders made while a body is in the
// air: the step's pair test reads what the world noted of each body before it.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "tests/engine/physics_fixture.h"

using namespace engine;
using namespace physics_test;

namespace {

constexpr int kGhost = 5;  // a layer that does not meet the ground's (0)

struct Case {
    const char* name;
    int layerBefore;
    int layerInFlight;      // set a few frames after the drop, well above the ground
    bool colliderInFlight;  // the crate's collider is off until then
    bool lands;
};

TEST(PhysicsLayerRule, ChangesMadeInFlightDecideWhetherTheCrateLands) {
    const Case cases[] = {
        {"stays solid", 0, 0, false, true},
        {"turns ghost", 0, kGhost, false, false},
        {"turns solid", kGhost, 0, false, true},
        {"stays ghost", kGhost, kGhost, false, false},
        {"gets its collider", 0, 0, true, true},
        {"gets its collider as a ghost", kGhost, kGhost, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        e.layers().SetLayersCollide(0, kGhost, false);
        // Both sides bodies: the ground a kinematic one.
        Body(Box(e, "ground", {0, -0.5f, 0}, {20, 1, 20}), true);
        Object& crate = Box(e, "crate", {0, 3, 0}, {1, 1, 1});
        crate.layer = c.layerBefore;
        Body(crate, false);
        if (c.colliderInFlight) crate.GetComponent<Collider>()->SetEnabled(false);
        for (int i = 0; i < 5; ++i) e.RunFrame();
        ASSERT_GT(crate.transform().position().y, 2.5f);
        crate.layer = c.layerInFlight;
        if (c.colliderInFlight) crate.GetComponent<Collider>()->SetEnabled(true);
        for (int i = 0; i < 150; ++i) e.RunFrame();
        const float y = crate.transform().position().y;
        if (c.lands)
            EXPECT_NEAR(y, 0.5f, 0.05f);
        else
            EXPECT_LT(y, -5.0f);
    }
}

}  // namespace
