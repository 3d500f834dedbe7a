// The physics debug capture: touching points after a step, queries of one frame, nothing when off.
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_debug.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "tests/engine/physics_fixture.h"

using namespace engine;
using namespace physics_test;

namespace {

// Asks the world whatever it is given, in its frame call, while armed.
struct Asker : Component {
    // Set by the test; an empty function is skipped even when armed.
    std::function<void(PhysicsWorld&)> ask;
    bool armed = false;
    void Frame() override {
        if (armed && ask) ask(engine().physics());
    }
};

// A crate resting on the ground (top face at y 0), with a trigger volume around it.
struct RestingCrate {
    // Declared first because the members below are built in order and use it.
    Engine e;
    // Centred at -0.5 and 1 thick, so its top is at y 0, where the crate's underside also starts.
    Object& ground = Box(e, "ground", {0, -0.5f, 0}, {20, 1, 20});
    Object& crate = Box(e, "crate", {0, 0.5f, 0}, {1, 1, 1});
    RigidBody& rb = Body(crate, false);
    // Spans y -1 to 2, so it overlaps both the crate and the ground.
    Object& zone = Box(e, "zone", {0, 0.5f, 0}, {3, 3, 3}, true);
};

}  // namespace

TEST(PhysicsDebugContacts, ARestingCrateTouchesAtTheGroundPushedUpAwakeAndAsleep) {
    RestingCrate s;
    s.e.physics().SetDebugCapture(true);
    // Run on the same scene twice, so a sleeping crate must show the same contacts as an awake
    // one.
    const auto check = [&](const char* when) {
        const PhysicsDebug& debug = s.e.physics().debug();
        // The list must belong to the latest step, not be left over from an earlier one.
        EXPECT_EQ(debug.contactStep(), s.e.physics().stepCount()) << when;
        int solid = 0, zone = 0;
        for (const DebugContact& c : debug.contacts()) {
            ASSERT_TRUE(c.a.Get() && c.b.Get()) << when;
            if (c.trigger) {
                ++zone;
                // A trigger pair may name the zone on either side, unlike the solid pairs below,
                // whose order is fixed.
                EXPECT_TRUE(&c.a->object() == &s.zone || &c.b->object() == &s.zone) << when;
                continue;
            }
            ++solid;
            // The moving side first, the push pointing away from the ground.
            EXPECT_EQ(&c.a->object(), &s.crate) << when;
            EXPECT_EQ(&c.b->object(), &s.ground) << when;
            EXPECT_NEAR(c.point.y, 0.0f, 0.03f) << when;
            // Half the crate's width is 0.5; the rest is slack for the solver.
            EXPECT_LE(std::abs(c.point.x), 0.55f) << when;
            EXPECT_LE(std::abs(c.point.z), 0.55f) << when;
            EXPECT_GT(c.normal.y, 0.99f) << when;
        }
        EXPECT_GE(solid, 3) << when;  // a face on a face: its corners
        EXPECT_GT(zone, 0) << when;
    };
    Steps(s.e, 10);
    check("awake");
    // At most 500 steps of 0.02 s, or 10 s, so a crate that never falls asleep fails the assert
    // below instead of looping forever.
    for (int i = 0; i < 500 && !s.rb.IsSleeping(); ++i) Steps(s.e, 1);
    ASSERT_TRUE(s.rb.IsSleeping());
    Steps(s.e, 5);  // the step no longer re-reads the sleeping pair; the view still shows it
    check("asleep");
}

// One query and the log entry it should leave; the name also becomes the test's name.
struct QueryCase {
    const char* name;
    std::function<void(PhysicsWorld&)> ask;
    std::optional<DebugQuery> want;  // none: the query is refused and not logged
};

// GoogleTest finds this by argument type and prints the name in place of the struct's raw bytes.
void PrintTo(const QueryCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds an expected log entry. The defaults describe a miss, so a miss needs only the first five
// arguments. The direction must be given as a unit vector, as the log stores it that way.
DebugQuery Want(DebugQuery::Kind kind, glm::vec3 origin, glm::vec3 direction, float length, bool hit,
                glm::vec3 hitPoint = {}, float hitDistance = 0.0f, int hits = 0, float radius = 0.0f) {
    DebugQuery q;
    q.kind = kind;
    q.origin = origin;
    q.direction = direction;
    q.length = length;
    q.hit = hit;
    q.hitPoint = hitPoint;
    q.hitDistance = hitDistance;
    q.hits = hits;
    q.radius = radius;
    return q;
}

class PhysicsDebugQueryTest : public ::testing::TestWithParam<QueryCase> {};

// Runs three frames with capture on: one that asks nothing, one that asks once, and one that asks
// nothing again. The log must be empty, then hold that query, then be empty, which shows that
// entries last until the next frame and do not pile up.
TEST_P(PhysicsDebugQueryTest, AQueryIsLoggedForTheFrameThatAskedIt) {
    RestingCrate s;
    auto& asker = s.e.CreateObject("asker").AddComponent<Asker>();
    asker.ask = GetParam().ask;
    s.e.physics().SetDebugCapture(true);
    s.e.RunFrame();
    ASSERT_TRUE(s.e.physics().debug().queries().empty());

    asker.armed = true;
    s.e.RunFrame();
    const std::vector<DebugQuery>& got = s.e.physics().debug().queries();
    if (!GetParam().want) {
        EXPECT_TRUE(got.empty());
    } else {
        ASSERT_EQ(got.size(), 1u);
        const DebugQuery& q = got[0];
        const DebugQuery& w = *GetParam().want;
        EXPECT_EQ(q.kind, w.kind);
        EXPECT_EQ(q.hit, w.hit);
        EXPECT_EQ(q.hits, w.hits);
        EXPECT_NEAR(glm::distance(q.origin, w.origin), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::distance(q.direction, w.direction), 0.0f, 1e-5f);
        EXPECT_FLOAT_EQ(q.length, w.length);
        EXPECT_FLOAT_EQ(q.radius, w.radius);
        // Overlap cases have a zero direction, so hit point, distance and normal are compared only
        // for rays.
        if (w.hit && w.direction != glm::vec3(0.0f)) {
            EXPECT_NEAR(glm::distance(q.hitPoint, w.hitPoint), 0.0f, 0.02f);
            EXPECT_NEAR(q.hitDistance, w.hitDistance, 0.02f);
            // The rays that hit here come down on a top face, so the normal points up.
            EXPECT_GT(q.hitNormal.y, 0.99f);
        }
        // A hit ray ends at its hit, a miss at its full length.
        const glm::vec3 end = w.hit ? w.hitPoint : w.origin + w.direction * w.length;
        if (w.direction != glm::vec3(0.0f)) {
            EXPECT_NEAR(glm::distance(q.end(), end), 0.0f, 0.02f);
        }
    }

    // The next frame asks nothing: its log starts empty.
    asker.armed = false;
    s.e.RunFrame();
    EXPECT_TRUE(s.e.physics().debug().queries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Queries, PhysicsDebugQueryTest,
    ::
        testing::
            Values(QueryCase{"RayHitsTheGround",
                             [](PhysicsWorld& w) {
                                 // The direction has length 2 but is logged as (0, -1, 0), and the
                                 // length stays 10 rather than becoming 20. At x 2 the ray passes
                                 // clear of the crate and the zone and meets the ground 5 below.
                                 w.Raycast({2, 5, 0}, {0, -2, 0}, 10.0f);
                             },
                             Want(DebugQuery::Kind::Ray, {2, 5, 0}, {0, -1, 0}, 10.0f, true, {2, 0, 0}, 5.0f,
                                  1)},
                   QueryCase{"RayMissesUpwards",
                             [](PhysicsWorld& w) {
                                 w.Raycast({2, 5, 0}, {0, 1, 0}, 3.0f);
                             },
                             Want(DebugQuery::Kind::Ray, {2, 5, 0}, {0, 1, 0}, 3.0f, false)},
                   QueryCase{"RayTooShortToReach",
                             [](PhysicsWorld& w) {
                                 // Starting at y 5, a length of 4 ends at y 1, above the ground.
                                 w.Raycast({2, 5, 0}, {0, -1, 0}, 4.0f);
                             },
                             Want(DebugQuery::Kind::Ray, {2, 5, 0}, {0, -1, 0}, 4.0f, false)},
                   QueryCase{"RayAllKeepsTheNearest",
                             [](PhysicsWorld& w) {
                                 // Passes the crate's top at y 1, distance 4, and then the ground:
                                 // 2 hits, with the nearer one logged. The zone's top at y 2 would
                                 // be nearer still, but the trigger is not counted.
                                 w.RaycastAll({0, 5, 0}, {0, -1, 0}, 10.0f);
                             },
                             Want(DebugQuery::Kind::RayAll, {0, 5, 0}, {0, -1, 0}, 10.0f, true, {0, 1, 0},
                                  4.0f, 2)},
                   QueryCase{
                       "SphereCountsWhatItTouches",
                       [](PhysicsWorld& w) {
                           // Reaches only from y 0.3 to 0.7, so it misses the ground; the crate
                           // and, with the last argument true, the trigger zone make 2.
                           w.OverlapSphere({0, 0.5f, 0}, 0.2f, kAllLayers, true);
                       },
                       Want(DebugQuery::Kind::Sphere, {0, 0.5f, 0}, {0, 0, 0}, 0.0f, true, {}, 0.0f, 2,
                            0.2f)},
                   QueryCase{
                       "ZeroDirectionIsRefused",
                       [](PhysicsWorld& w) {
                           // A zero vector cannot be made into a unit direction, so no entry is
                           // expected.
                           w.Raycast({0, 5, 0}, {0, 0, 0}, 10.0f);
                       },
                       std::nullopt}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(PhysicsDebugCapture, OffGathersNothingAndTurningItOffEmptiesTheLists) {
    RestingCrate s;
    PhysicsWorld& world = s.e.physics();
    // Gives the capture something of both kinds to gather: contacts from the steps and one ray
    // plus one sphere query, all outside a frame.
    const auto ask = [&] {
        Steps(s.e, 3);
        world.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f);
        world.OverlapSphere({0, 0.5f, 0}, 0.2f);
    };
    ASSERT_FALSE(world.debug().capturing());  // off until a view asks
    ask();
    EXPECT_TRUE(world.debug().contacts().empty());
    EXPECT_TRUE(world.debug().queries().empty());

    world.SetDebugCapture(true);
    ask();
    ASSERT_FALSE(world.debug().contacts().empty());
    ASSERT_EQ(world.debug().queries().size(), 2u);

    world.SetDebugCapture(false);
    // Checked before any further step or query, so switching off must itself empty the lists.
    EXPECT_TRUE(world.debug().contacts().empty());
    EXPECT_TRUE(world.debug().queries().empty());
    // Repeats the same work to show that nothing is gathered once capture is off again.
    ask();
    EXPECT_TRUE(world.debug().contacts().empty());
    EXPECT_TRUE(world.debug().queries().empty());
}
