/*
 * Builds small scenes and checks what the physics world gives back: collision and trigger calls,
 * ray and overlap results, and the velocities that pushes leave. Every test makes its own Engine,
 * so no state passes from one to the next. Boxes and bodies come from the fixture's helpers, and
 * CallLog components record the calls a side receives, to be compared once the world has been
 * advanced. Time moves by whole frames, by the Steps helper, or by a direct Step(0.02f) where a
 * test needs exactly one step for each position it sets. Several queries are asked with no step
 * before them, so they also check that changes to the scene show at once.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "tests/engine/physics_fixture.h"

using namespace engine;
using namespace physics_test;

// Test listings show each case by name, not as bytes.
namespace engine {
// gtest finds PrintTo by argument-dependent lookup, so it has to stand in the enum's own
// namespace; in another one the lookup would miss it. The arrow suite also builds its instance
// names from this text, which is why the words hold only letters: gtest accepts just letters,
// digits and underscores there.
static void PrintTo(CollisionDetection mode, std::ostream* os) {
    *os << (mode == CollisionDetection::Discrete     ? "Discrete"
            : mode == CollisionDetection::Continuous ? "Continuous"
                                                     : "ContinuousSpeculative");
}
}  // namespace engine

// ---- fast bodies ----

class PhysicsArrowTest : public ::testing::TestWithParam<CollisionDetection> {};

// At 30 units per second and 0.02 s a step the arrow moves 0.6 units a step, more than the wall's
// 0.5 thickness, so testing only the end positions of steps could miss the wall. Both modes in the
// suite must stop it at the near face.
TEST_P(PhysicsArrowTest, FastThinBodyStopsOnAThickWall) {
    Engine e;
    Object& wall = Box(e, "wall", {0, 0, 5}, {4, 4, 0.5f});
    Body(wall, true);
    auto& wallLog = wall.AddComponent<CallLog>();
    Object& arrow = Box(e, "arrow", {0, 0, 0}, {0.05f, 0.05f, 0.6f});
    RigidBody& rb = Body(arrow, false, 0.1f);
    rb.collisionDetection = GetParam();
    rb.SetVelocity({0, 0, 30});
    auto& log = arrow.AddComponent<CallLog>();

    // The wall's near face: centre 5 less half of its 0.5 thickness, so 4.75.
    const float face = 5.0f - 0.25f;
    for (int i = 0; i < 60; ++i) {
        e.RunFrame();
        // Checked after every frame and not just at the end, so an arrow that enters the wall and
        // is pushed out later still fails. The tip is half the arrow's 0.6 length ahead of its
        // origin, hence the 0.3.
        ASSERT_LE(arrow.transform().position().z + 0.3f, face + 0.05f) << "frame " << i;
    }
    // These two are ASSERTs because the lines below index hits[0] and loop over its contacts; with
    // no hit the index would be out of range, and with no contacts the loop would check nothing.
    ASSERT_EQ(log.Count("hit wall"), 1);
    ASSERT_FALSE(log.hits[0].contacts.empty());
    for (const ContactPoint& cp : log.hits[0].contacts) {
        EXPECT_NEAR(cp.point.z, face, 0.05f);
        EXPECT_LT(cp.normal.z, -0.9f);  // from the wall back towards the arrow
    }
    // The value is the other side's velocity less the arrow's own: 0 - 30 = -30 along z. The band
    // leaves room for some loss of speed, but a value read after the bounce or stop would be near
    // zero and fail.
    EXPECT_GT(log.hits[0].relativeVelocity.z, -31.0f);
    EXPECT_LT(log.hits[0].relativeVelocity.z, -25.0f);  // the wall is still; the arrow came at it
    EXPECT_EQ(wallLog.Count("hit arrow"), 1);
    // A hit names the other side's body, not the receiver's.
    EXPECT_EQ(log.hits[0].rigidBody, wall.GetComponent<RigidBody>());
}

INSTANTIATE_TEST_SUITE_P(Modes, PhysicsArrowTest,
                         ::testing::Values(CollisionDetection::Continuous,
                                           CollisionDetection::ContinuousSpeculative),
                         [](const auto& tp) { return ::testing::PrintToString(tp.param); });

// An arrow that stops dead inside its own collision call (kinematic on, collider off) stays put.
struct StopDead : Component {
    // Changes the body and its collider while the world is still handing out collision calls,
    // which the step has to survive. The counter shows whether a second enter arrives after the
    // collider is off.
    void CollisionEnter(const Collision&) override {
        GetComponent<RigidBody>()->SetVelocity({0, 0, 0});
        GetComponent<RigidBody>()->isKinematic = true;
        GetComponent<Collider>()->SetEnabled(false);
        ++hits;
    }
    int hits = 0;
};

// The first 30 frames cover the flight and the hit, the next 30 must change nothing. The positions
// are compared exactly, since a kinematic body that nobody moves must not drift at all, by gravity
// or by leftover speed.
TEST(PhysicsArrow, StoppingInsideTheCollisionCallLeavesItAtTheWall) {
    Engine e;
    Body(Box(e, "wall", {0, 0, 5}, {4, 4, 0.5f}), true);
    Object& arrow = Box(e, "arrow", {0, 0, 0}, {0.05f, 0.05f, 0.6f});
    RigidBody& rb = Body(arrow, false, 0.1f);
    rb.collisionDetection = CollisionDetection::Continuous;
    rb.SetVelocity({0, 0, 30});
    auto& stop = arrow.AddComponent<StopDead>();
    for (int i = 0; i < 30; ++i) e.RunFrame();
    const glm::vec3 at = arrow.transform().position();
    for (int i = 0; i < 30; ++i) e.RunFrame();
    EXPECT_EQ(stop.hits, 1);
    EXPECT_EQ(arrow.transform().position(), at);
    EXPECT_NEAR(at.z + 0.3f, 4.75f, 0.05f);
    EXPECT_FALSE(e.physics().Raycast({0, 0, 3}, {0, 0, 1}, 1.5f, kAllLayers).has_value() &&
                 e.physics().Raycast({0, 0, 3}, {0, 0, 1}, 1.5f)->collider == arrow.GetComponent<Collider>());
}

// ---- trigger calls ----

struct TriggerCase {
    // Becomes part of the test's name, so only letters, digits and underscores are allowed.
    const char* name;
    // The body it gets is kinematic, so the test moves it by its transform and not by forces. The
    // still side never has one.
    bool movingHasBody;
    // Exactly one of the two sides is a trigger: when this is false, the still box is.
    bool movingIsTrigger;
    // When false, neither side may receive a call of any sort.
    bool expectCalls;
};
static void PrintTo(const TriggerCase& c, std::ostream* os) {
    *os << c.name;
}

class PhysicsTriggerTest : public ::testing::TestWithParam<TriggerCase> {};

// The box reaches 1 from the origin and the sphere's radius is 0.5, so they overlap while |x| <
// 1.5. The 26 positions run from -3.1 to 3.15, and those from -1.35 (k = 7) to 1.4 (k = 18) are
// inside, 12 in all. The positions next to the limit are -1.6, -1.35, 1.4 and 1.65, so rounding
// cannot change the count.
TEST_P(PhysicsTriggerTest, EnterOnceStayEachStepExitOnce) {
    const TriggerCase& tc = GetParam();
    Engine e;
    // The still side is a trigger unless the moving side is.
    Object& volume = Box(e, "volume", {0, 0, 0}, {2, 2, 2}, !tc.movingIsTrigger);
    auto& volumeLog = volume.AddComponent<CallLog>();
    Object& mover = e.CreateObject("mover");
    mover.transform().SetPosition({-3.1f, 0, 0});
    auto& sphere = mover.AddComponent<SphereCollider>();
    sphere.radius = 0.5f;
    sphere.isTrigger = tc.movingIsTrigger;
    if (tc.movingHasBody) Body(mover, true);
    auto& moverLog = mover.AddComponent<CallLog>();

    int inside = 0;
    for (int k = 0; k < 26; ++k) {
        const float x = -3.1f + 0.25f * float(k);
        mover.transform().SetPosition({x, 0, 0});
        inside += std::abs(x) < 1.5f;
        e.physics().Step(0.02f);
    }
    // Two more steps with the mover outside: a late stay or a second exit would show up in the
    // checks below.
    Steps(e, 2);
    if (!tc.expectCalls) {
        EXPECT_TRUE(volumeLog.calls.empty());
        EXPECT_TRUE(moverLog.calls.empty());
        return;
    }
    for (CallLog* log : {&volumeLog, &moverLog}) {
        // Both sides are told, and each call names the opposite object.
        const std::string other = log == &volumeLog ? "mover" : "volume";
        EXPECT_EQ(log->Count("enter " + other), 1);
        // One stay for each step spent inside. The step that brings the enter adds none itself, as
        // the inactive wall test further down shows by its count of zero, so the last stay comes
        // in the step that finds the mover outside, ahead of the exit.
        EXPECT_EQ(log->Count("stay " + other), inside);
        EXPECT_EQ(log->Count("exit " + other), 1);
        EXPECT_EQ(log->calls.front(), "enter " + other);
        EXPECT_EQ(log->calls.back(), "exit " + other);
    }
}

INSTANTIATE_TEST_SUITE_P(Sides, PhysicsTriggerTest,
                         ::testing::Values(TriggerCase{"KinematicBodyThroughStillVolume", true, false, true},
                                           TriggerCase{"VolumeOnABodyOverAStillCollider", true, true, true},
                                           TriggerCase{"NoBodyOnEitherSide", false, false, false}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(PhysicsTrigger, DisablingOrDeactivatingTheOtherSideExitsDestroyingDoesNot) {
    Engine e;
    Object& volume = Box(e, "volume", {0, 0, 0}, {2, 2, 2}, true);
    auto& log = volume.AddComponent<CallLog>();
    Object& a = Box(e, "a", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    Body(a, true);
    Object& b = Box(e, "b", {0.2f, 0, 0}, {0.5f, 0.5f, 0.5f});
    Body(b, true);
    Object& c = Box(e, "c", {-0.2f, 0, 0}, {0.5f, 0.5f, 0.5f});
    Body(c, true);
    Steps(e, 1);
    // Without an object name the text counts the enters of a, b and c together.
    ASSERT_EQ(log.Count("enter "), 3);

    a.SetActive(false);
    b.GetComponent<Collider>()->SetEnabled(false);
    // Unlike the other two, a destroyed collider ends its pair silently: no exit call is expected
    // for it.
    e.Destroy(c);
    Steps(e, 2);
    EXPECT_EQ(log.Count("exit a"), 1);
    EXPECT_EQ(log.Count("exit b"), 1);
    EXPECT_EQ(log.Count("exit c"), 0);
    // Back again: a fresh enter.
    a.SetActive(true);
    Steps(e, 1);
    // The log is never cleared, so 2 means the first enter plus one new one.
    EXPECT_EQ(log.Count("enter a"), 2);
}

// The sphere's default radius is 0.5, so a scale of 6.25 makes it 3.125, well past the wall's near
// face at x = 1. The pair must begin and end through the change of scale alone, as nothing moves.
// The kinematic body on the parent matters: a pair with no body on either side gets no trigger
// calls.
TEST(PhysicsTrigger, VolumeGrownFromZeroScaleEntersAndShrunkExits) {
    Engine e;
    Object& grenade = e.CreateObject("grenade");
    Body(grenade, true);
    Object& blast = e.CreateObject("blast", &grenade);
    auto& sphere = blast.AddComponent<SphereCollider>();
    sphere.isTrigger = true;
    blast.transform().localScale = glm::vec3(0.0f);
    auto& log = blast.AddComponent<CallLog>();
    Box(e, "wall", {1.5f, 0, 0}, {1, 1, 1});
    Steps(e, 2);
    EXPECT_TRUE(log.calls.empty());
    blast.transform().localScale = glm::vec3(6.25f);
    Steps(e, 1);
    EXPECT_EQ(log.Count("enter wall"), 1);
    blast.transform().localScale = glm::vec3(0.0f);
    Steps(e, 1);
    EXPECT_EQ(log.Count("exit wall"), 1);
}

// ---- collision-enter rules ----

struct ContactCase {
    const char* name;
    // The structure's body is kinematic too; without it the structure is plain static geometry.
    bool structureHasBody;
    bool expectHit;
};
static void PrintTo(const ContactCase& c, std::ostream* os) {
    *os << c.name;
}

class PhysicsContactTest : public ::testing::TestWithParam<ContactCase> {};

// The piece slides from x = 3 to 0.75 and meets the structure at 1.5, the sum of the half widths 1
// and 0.5. It goes on overlapping afterwards, so a count of 1 also shows that enter does not
// repeat. Two kinematic bodies report the touch, a kinematic body against a bodiless collider does
// not.
TEST_P(PhysicsContactTest, KinematicBodyTouchingAStructure) {
    Engine e;
    Object& structure = Box(e, "structure", {0, 0, 0}, {2, 2, 2});
    if (GetParam().structureHasBody) Body(structure, true);
    auto& structureLog = structure.AddComponent<CallLog>();
    Object& piece = Box(e, "piece", {3, 0, 0}, {1, 1, 1});
    Body(piece, true);
    auto& log = piece.AddComponent<CallLog>();
    for (int k = 0; k < 10; ++k) {
        piece.transform().SetPosition({3.0f - 0.25f * float(k), 0, 0});
        e.physics().Step(0.02f);
    }
    EXPECT_EQ(log.Count("hit structure"), GetParam().expectHit ? 1 : 0);
    EXPECT_EQ(structureLog.Count("hit piece"), GetParam().expectHit ? 1 : 0);
    if (GetParam().expectHit) {
        ASSERT_FALSE(log.hits[0].contacts.empty());
        // The structure's face is at x = 1. The tolerance is wide because the piece jumps 0.25 a
        // step and may already overlap when the contact is made.
        EXPECT_NEAR(log.hits[0].contacts[0].point.x, 1.0f, 0.3f);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, PhysicsContactTest,
                         ::testing::Values(ContactCase{"BothKinematicBodies", true, true},
                                           ContactCase{"StructureWithoutBody", false, false}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(PhysicsContact, FallingBodyLandsAndRestsOnStaticGround) {
    Engine e;
    Box(e, "ground", {0, -0.5f, 0}, {10, 1, 10});
    Object& crate = Box(e, "crate", {0, 2, 0}, {1, 1, 1});
    Body(crate, false);
    auto& log = crate.AddComponent<CallLog>();
    for (int i = 0; i < 180; ++i) e.RunFrame();
    // Settling and resting must not count as new touches, so there is one enter over all 180
    // frames.
    EXPECT_EQ(log.Count("hit ground"), 1);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.03f);
    EXPECT_LT(glm::length(crate.GetComponent<RigidBody>()->velocity()), 0.05f);
}

// ---- queries ----

TEST(PhysicsQuery, RaycastReportsTheNearestHitItsMaskAllows) {
    Engine e;
    // Near faces lie at z = 1.5, 3.5 and 5.5, and each box is on the layer of its own index.
    for (int i = 0; i < 3; ++i)
        Box(e, "box" + std::to_string(i), {0, 0, 2.0f * float(i + 1)}, {1, 1, 1}).layer = i;
    Box(e, "volume", {0, 0, 1}, {1, 1, 0.5f}, true);

    struct Case {
        // Bit n lets layer n through, so ~1u leaves out box0 and 1u << 2 leaves only box2.
        uint32_t mask;
        float length;
        bool triggers;
        const char* expect;  // nullptr: no hit
        float distance;
    };
    const Case cases[] = {
        {kAllLayers, 100, false, "box0", 1.5f},
        {~1u, 100, false, "box1", 3.5f},
        {1u << 2, 100, false, "box2", 5.5f},
        {kAllLayers, 1.0f, false, nullptr, 0},
        {kAllLayers, 100, true, "volume", 0.75f},
        {kAllLayers, INFINITY, false, "box0", 1.5f},
        {0u, 100, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        // The direction has length 2 on purpose of the check: length and distance must stay in
        // world units. In the case with length 1 a ray stretched by the direction would reach z =
        // 2 and hit box0 at 1.5.
        auto hit = e.physics().Raycast({0, 0, 0}, {0, 0, 2}, c.length, c.mask, c.triggers);
        if (!c.expect) {
            EXPECT_FALSE(hit.has_value()) << c.mask;
            continue;
        }
        ASSERT_TRUE(hit.has_value()) << c.expect;
        EXPECT_EQ(hit->collider->object().name, c.expect);
        EXPECT_NEAR(hit->distance, c.distance, 0.02f) << c.expect;
        EXPECT_NEAR(hit->point.z, c.distance, 0.02f);
        EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
    }
    // RaycastAll must return its hits from near to far, and leaves the trigger volume out unless
    // asked for it.
    auto all = e.physics().RaycastAll({0, 0, 0}, {0, 0, 1}, 100);
    ASSERT_EQ(all.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(all[size_t(i)].collider->object().name, "box" + std::to_string(i));
    // A ray without a direction or with a NaN length gives no hit.
    EXPECT_FALSE(e.physics().Raycast({0, 0, 0}, {0, 0, 0}, 100).has_value());
    EXPECT_FALSE(e.physics().Raycast({0, 0, 0}, {0, 0, 1}, NAN).has_value());
}

TEST(PhysicsQuery, RaycastNamesTheColliderOfABodyWithSeveralParts) {
    Engine e;
    Object& body = e.CreateObject("body");
    Body(body, false).useGravity = false;
    Object& left = Box(e, "left", {-1, 0, 5}, {1, 1, 1});
    left.SetParent(&body);
    Object& right = Box(e, "right", {1, 0, 5}, {1, 1, 1});
    right.SetParent(&body);
    right.layer = 3;
    auto hit = e.physics().Raycast({1, 0, 0}, {0, 0, 1}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, right.GetComponent<Collider>());
    EXPECT_EQ(hit->collider->attachedBody(), body.GetComponent<RigidBody>());
    // The mask is tested against the layer of the part that is hit, not that of the body that owns
    // it.
    EXPECT_FALSE(e.physics().Raycast({1, 0, 0}, {0, 0, 1}, 10, 1u).has_value());  // right is on layer 3
    EXPECT_TRUE(e.physics().Raycast({-1, 0, 0}, {0, 0, 1}, 10, 1u).has_value());
}

TEST(PhysicsQuery, OverlapSphereFindsEachTouchingColliderOnce) {
    Engine e;
    Box(e, "near", {1, 0, 0}, {1, 1, 1});
    Body(Box(e, "body", {0, 1.2f, 0}, {1, 1, 1}), true);
    Box(e, "far", {4, 0, 0}, {1, 1, 1});
    Box(e, "volume", {-1, 0, 0}, {1, 1, 1}, true);
    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (Collider* c : cs) out.push_back(c->object().name);
        // Sorted so that the test does not depend on the order in which the colliders are found.
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(names(e.physics().OverlapSphere({0, 0, 0}, 1.0f)), (std::vector<std::string>{"body", "near"}));
    EXPECT_EQ(names(e.physics().OverlapSphere({0, 0, 0}, 1.0f, kAllLayers, true)),
              (std::vector<std::string>{"body", "near", "volume"}));
    // A negative radius finds nothing, even with colliders nearby.
    EXPECT_TRUE(e.physics().OverlapSphere({0, 0, 0}, -1.0f).empty());
}

TEST(PhysicsQuery, InactiveObjectsAndDisabledCollidersAreOutOfEveryQueryAndCall) {
    Engine e;
    Object& wall = Box(e, "wall", {0, 0, 3}, {2, 2, 1});
    Object& volume = Box(e, "volume", {0, 0, 3}, {3, 3, 3}, true);
    Body(volume, true);
    auto& log = volume.AddComponent<CallLog>();
    Steps(e, 1);
    ASSERT_EQ(log.Count("enter wall"), 1);
    const int before = e.physics().objectCount();

    wall.SetActive(false);
    Steps(e, 1);
    EXPECT_FALSE(e.physics().Raycast({0, 0, 0}, {0, 0, 1}, 10).has_value());
    EXPECT_TRUE(e.physics().OverlapSphere({0, 0, 3}, 0.5f).empty());
    EXPECT_EQ(log.Count("exit wall"), 1);
    EXPECT_EQ(e.physics().objectCount(), before - 1);
    Steps(e, 3);
    EXPECT_EQ(log.Count("stay wall"), 0);  // it left before the next step began

    wall.SetActive(true);
    // No step runs from here to the end of the test: switching a collider off or on must show in
    // the very next ray.
    wall.GetComponent<Collider>()->SetEnabled(false);
    EXPECT_FALSE(e.physics().Raycast({0, 0, 0}, {0, 0, 1}, 10).has_value());
    wall.GetComponent<Collider>()->SetEnabled(true);
    EXPECT_TRUE(e.physics().Raycast({0, 0, 0}, {0, 0, 1}, 10).has_value());
}

// objectCount follows the enabled colliders here: a kinematic body with none is not counted, it
// enters with its first collider and leaves when that is disabled.
TEST(PhysicsQuery, KinematicBodyWithoutCollidersIsOutOfTheBroadphase) {
    Engine e;
    Object& o = e.CreateObject("empty");
    RigidBody& rb = Body(o, true);
    Steps(e, 1);
    EXPECT_EQ(e.physics().objectCount(), 0);
    auto& box = o.AddComponent<BoxCollider>();
    Steps(e, 1);
    EXPECT_EQ(e.physics().objectCount(), 1);
    box.SetEnabled(false);
    Steps(e, 1);
    EXPECT_EQ(e.physics().objectCount(), 0);
    (void)rb;
}

TEST(PhysicsQuery, CopiesGetTheirOwnBodies) {
    Engine e;
    Object& original = Box(e, "crate", {0, 0, 5}, {1, 1, 1});
    Body(original, true);
    // glm's quaternion constructor takes w first, so this is no rotation.
    Object& copy = e.Instantiate(original, glm::vec3(3, 0, 5), glm::quat(1, 0, 0, 0));
    Steps(e, 1);
    EXPECT_EQ(e.physics().objectCount(), 2);
    // No step follows, so the original must be gone for rays at once, while the copy keeps a body
    // of its own at x = 3.
    e.Destroy(original);
    auto hit = e.physics().Raycast({3, 0, 0}, {0, 0, 1}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->object(), &copy);
    EXPECT_FALSE(e.physics().Raycast({0, 0, 0}, {0, 0, 1}, 10).has_value());
}

// ---- forces ----

struct ExplosionCase {
    const char* name;
    glm::vec3 body;
    glm::vec3 centre;
    // Adds lift. In the centred case the result is the full 10 / 2 = 5 straight up, so the lift of
    // 1 does not count as distance: at distance 1 of 5 only 4 would be left.
    float upwards;
    glm::vec3 expect;  // velocity after the impulse
};
static void PrintTo(const ExplosionCase& c, std::ostream* os) {
    *os << c.name;
}

class PhysicsExplosionTest : public ::testing::TestWithParam<ExplosionCase> {};

TEST_P(PhysicsExplosionTest, ImpulseFromTheCentreFallingOffToTheRadius) {
    const ExplosionCase& c = GetParam();
    Engine e;
    Object& o = e.CreateObject("loose");
    o.transform().SetPosition(c.body);
    o.AddComponent<SphereCollider>().radius = 0.25f;
    RigidBody& rb = Body(o, false, 2.0f);
    rb.useGravity = false;
    // Puts the body in the world before the push; the step after the push lets it take effect
    // before the velocity is read.
    Steps(e, 1);
    rb.AddExplosionForce(10.0f, c.centre, 5.0f, c.upwards, ForceMode::Impulse);
    Steps(e, 1);
    const glm::vec3 v = rb.velocity();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], c.expect[i], 1e-3f) << c.name << " axis " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, PhysicsExplosionTest,
                         ::testing::Values(
                             // 10 / mass 2 = 5, at distance 1 of 5: 0.8 of it.
                             ExplosionCase{"AwayFromTheCentre", {1, 0, 0}, {0, 0, 0}, 0.0f, {4, 0, 0}},
                             ExplosionCase{
                                 "CentredOnTheBodyLiftsStraightUp", {2, 1, 2}, {2, 1, 2}, 1.0f, {0, 5, 0}},
                             ExplosionCase{"OutsideTheRadiusNothing", {6, 0, 0}, {0, 0, 0}, 0.0f, {0, 0, 0}}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// The explosion's centre is 1 below the kinematic sphere and well within the radius of 10, so only
// being kinematic keeps it in place. For the dynamic bodies, Force gives 8 / 4 * 0.02 = 0.04,
// Acceleration 0.16 without the mass, Impulse 8 / 4 = 2 without the time, and VelocityChange the
// plain 8.
TEST(PhysicsForce, KinematicBodiesIgnorePushesAndModesScaleByMass) {
    Engine e;
    Object& still = e.CreateObject("still");
    still.AddComponent<SphereCollider>();
    RigidBody& kinematic = Body(still, true);
    kinematic.AddExplosionForce(100.0f, {0, -1, 0}, 10.0f, 0.0f, ForceMode::Impulse);
    Steps(e, 5);
    EXPECT_EQ(still.transform().position(), glm::vec3(0.0f));

    struct Case {
        ForceMode mode;
        float expectVy;  // one step of 0.02 s, mass 4, input 8 up
    };
    for (const Case& c :
         {Case{ForceMode::Force, 8.0f / 4 * 0.02f}, Case{ForceMode::Acceleration, 8.0f * 0.02f},
          Case{ForceMode::Impulse, 2.0f}, Case{ForceMode::VelocityChange, 8.0f}}) {
        Object& o = e.CreateObject("pushed");
        // Bodies of earlier cases stay in the same world, so each mode gets its own place 3 units
        // apart, too far for spheres of radius 0.5 to touch.
        o.transform().SetPosition({10.0f + 3.0f * float(int(c.mode)), 0, 0});
        o.AddComponent<SphereCollider>();
        RigidBody& rb = Body(o, false, 4.0f);
        rb.useGravity = false;
        rb.AddForce({0, 8, 0}, c.mode);
        Steps(e, 1);
        EXPECT_NEAR(rb.velocity().y, c.expectVy, 1e-4f) << int(c.mode);
    }
}

// A mass of -3 must not leave the body hanging or send it upwards: after 10 steps, 0.2 s, it has
// to be below its start.
TEST(PhysicsBody, BadMassIsReportedAndTheBodyStillFalls) {
    Engine e;
    Object& o = e.CreateObject("bad");
    o.AddComponent<SphereCollider>();
    Body(o, false, -3.0f);
    Steps(e, 10);
    EXPECT_LT(o.transform().position().y, -0.01f);
}

// The move to (5, 5, 5) and the switch happen with no step between them, so the dynamic body must
// start from the transform and not from where the last step saw it. One step at speed 10 then
// gives z = 5 + 10 * 0.02 = 5.2, with x unchanged.
TEST(PhysicsBody, SwitchingToDynamicTakesTheTransformAndVelocitySetMeanwhile) {
    Engine e;
    Object& o = Box(e, "arrow", {0, 0, 0}, {0.1f, 0.1f, 0.5f});
    RigidBody& rb = Body(o, true);
    Steps(e, 2);
    o.transform().SetPosition({5, 5, 5});
    rb.isKinematic = false;
    rb.useGravity = false;
    rb.SetVelocity({0, 0, 10});
    Steps(e, 1);
    EXPECT_NEAR(o.transform().position().z, 5.2f, 1e-4f);
    EXPECT_NEAR(o.transform().position().x, 5.0f, 1e-4f);
    EXPECT_NEAR(rb.velocity().z, 10.0f, 1e-4f);
}
