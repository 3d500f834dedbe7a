// The query forms that fill a caller's list give what the returning forms give, and replace
// whatever the list held.
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "tests/engine/physics_fixture.h"

using namespace engine;
using namespace physics_test;

namespace {

TEST(PhysicsQueryList, KeptListsAreRefilledWithTheSameHits) {
    Engine e;
    Collider* near = Box(e, "near", {0, 0, 2}, {1, 1, 1}).GetComponent<Collider>();
    Collider* far = Box(e, "far", {0, 0, 5}, {1, 1, 1}).GetComponent<Collider>();
    Box(e, "aside", {4, 0, 2}, {1, 1, 1});

    // The lists start with wrong entries, and more of them than the answers have, so anything left
    // over shows up in the sizes.
    std::vector<RaycastHit> hits(3, RaycastHit{far, {}, {}, 99.0f});
    std::vector<Collider*> found(4, far);
    // The second round refills lists that already hold the right answer; appending would double
    // them.
    for (int round = 0; round < 2; ++round) {
        e.physics().RaycastAll(hits, {0, 0, 0}, {0, 0, 1}, 10.0f);
        const std::vector<RaycastHit> returned = e.physics().RaycastAll({0, 0, 0}, {0, 0, 1}, 10.0f);
        ASSERT_EQ(hits.size(), 2u);
        ASSERT_EQ(returned.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(hits[i].collider, returned[i].collider);
            EXPECT_EQ(hits[i].distance, returned[i].distance);
        }
        // Hits come nearest first, so the two forms can be compared index by index.
        EXPECT_EQ(hits[0].collider, near);
        // The far box is centred at 5 and 1 deep, so its front face is at 4.5.
        EXPECT_NEAR(hits[1].distance, 4.5f, 1e-3f);

        e.physics().OverlapSphere(found, {0, 0, 2}, 0.2f);
        EXPECT_EQ(found, std::vector<Collider*>{near});
    }
    e.physics().RaycastAll(hits, {0, 0, 0}, {0, 0, 0}, 10.0f);  // no direction: nothing
    EXPECT_TRUE(hits.empty());
    // A negative radius finds nothing, and the list still holding the near box must be emptied.
    e.physics().OverlapSphere(found, {0, 0, 2}, -1.0f);
    EXPECT_TRUE(found.empty());
}

}  // namespace
