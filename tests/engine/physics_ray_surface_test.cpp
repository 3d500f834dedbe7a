#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"

namespace {

// A short probe that starts just above a large ground box must find its top face, where it is.
TEST(PhysicsRaySurface, AShortRayStartingNextToAFaceHitsIt) {
    engine::Engine e;
    auto& ground = e.CreateObject("ground");
    ground.transform().localPosition = {0, -0.5f, 0};
    ground.transform().localScale = {140, 1, 150};
    ground.AddComponent<engine::BoxCollider>();
    for (float start : {0.1f, 0.03f, 0.01f, 0.005f}) {
        const auto hit = e.physics().Raycast({3, start, 7}, {0, -1, 0}, 0.5f);
        ASSERT_TRUE(hit.has_value()) << start;
        EXPECT_NEAR(hit->point.y, 0.0f, 1e-4f) << start;
        EXPECT_NEAR(hit->distance, start, 1e-4f) << start;
        EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4f) << start;
    }
}

}  // namespace
