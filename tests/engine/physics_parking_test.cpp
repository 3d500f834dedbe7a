// Parking: a pooled body that leaves the active bounds or comes to rest is taken out of the world,
// keeps its pose and costs nothing until it is handed out again.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "tests/engine/physics_fixture.h"

using namespace engine;
using namespace physics_test;

namespace {

// A level 20 wide and 10 high above y = 0, with fences 2 beyond it.
void LevelBounds(Engine& e) {
    // The fences lie where a box corner and the margin add up: a body is past them below -12, -2,
    // -12 or above 12 on an axis. One at y = -1 has left the level but is still within the margin.
    e.physics().SetActiveBounds({-10, 0, -10}, {10, 10, 10}, 2.0f);
}

// A small pooled body that asks to be parked outside the bounds.
RigidBody& Pooled(Engine& e, const std::string& name, glm::vec3 at) {
    Object& o = e.CreateObject(name);
    o.transform().SetPosition(at);
    // The radius sets the heights expected later: on a ground whose top is y = 0 the centre comes
    // to rest at 0.1.
    o.AddComponent<SphereCollider>().radius = 0.1f;
    RigidBody& rb = Body(o, false, 0.1f);
    // Only leaving the bounds is asked for here. A test that wants parking at rest sets parkAtRest
    // itself, and one that wants neither clears this flag again.
    rb.parkOutsideBounds = true;
    return rb;
}

// Steps until the body is parked (at most 5 s); returns whether it was.
bool StepUntilParked(Engine& e, const RigidBody& rb, int maxSteps = 250) {
    // The flag is read before each step, so the loop ends right after the step that parked the
    // body, and a body already parked takes no step at all.
    for (int i = 0; i < maxSteps && !rb.parked(); ++i) Steps(e, 1);
    return rb.parked();
}

// One flight and its expected end: flagged is what the body asks for, parked is what must come of
// it within the time given.
struct LeaveCase {
    const char* name;
    glm::vec3 start;
    glm::vec3 velocity;
    bool gravity;
    bool flagged;
    bool parked;
};

// GoogleTest finds this overload by the argument's type and prints the name in a failure instead
// of the raw bytes of the case.
void PrintTo(const LeaveCase& c, std::ostream* os) {
    *os << c.name;
}

class PhysicsParkLeaveTest : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(PhysicsParkLeaveTest, ABodyPastTheBoundsAndTheirMarginIsParked) {
    const LeaveCase& c = GetParam();
    Engine e;
    LevelBounds(e);
    RigidBody& rb = Pooled(e, "arrow", c.start);
    rb.useGravity = c.gravity;
    // This overwrites the flag Pooled has set, which is how the unflagged case gets a body that
    // does not ask to be parked.
    rb.parkOutsideBounds = c.flagged;
    rb.SetVelocity(c.velocity);
    // One step puts the body into the world, so the count below includes it and must drop by
    // exactly one when it is parked.
    Steps(e, 1);
    const int inWorld = e.physics().objectCount();
    // The 100 steps are 2 s. At speed 20 the fence 12 away is reached in 0.6 s, while at speed 5
    // the body gets no further than about 10.1, beyond the level but short of 12.
    EXPECT_EQ(StepUntilParked(e, rb, 100), c.parked);
    if (!c.parked) {
        EXPECT_EQ(e.physics().objectCount(), inWorld);
        return;
    }
    EXPECT_EQ(e.physics().objectCount(), inWorld - 1);
    EXPECT_EQ(e.physics().parkedCount(), 1);
    // Parked just past the fence, within one step of travel.
    const glm::vec3 at = rb.transform().position();
    // Per axis this is the distance past the nearer fence, negative while inside: x = 12.3 gives
    // max(-24.3, 0.3) = 0.3. One positive axis is enough to be outside, so the checks take the
    // largest.
    const glm::vec3 over = glm::max(glm::vec3(-12, -2, -12) - at, at - glm::vec3(12, 12, 12));
    // The allowance comes from the start velocity: 20 gives 0.4 + 0.1 = 0.5. The falling case
    // starts at rest and is left with just the 0.1.
    const float travel = glm::length(c.velocity) * 0.02f + 0.1f;
    EXPECT_GT(std::max({over.x, over.y, over.z}), 0.0f);
    EXPECT_LT(std::max({over.x, over.y, over.z}), travel);
    EXPECT_EQ(rb.velocity(), glm::vec3(0.0f));
    EXPECT_TRUE(rb.IsSleeping());
    Steps(e, 20);
    // The comparison is exact on purpose: even a body that still has gravity on must not drift
    // while it is parked.
    EXPECT_EQ(rb.transform().position(), at);
}

// The names become part of the test names, so they must be unique and made of letters and digits,
// without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsParkLeaveTest,
    ::testing::Values(LeaveCase{"FallsBelowTheFloor", {0, 1, 0}, {0, 0, 0}, true, true, true},
                      LeaveCase{"FliesPastAFence", {0, 5, 0}, {20, 0, 0}, false, true, true},
                      LeaveCase{"FliesOverTheTop", {3, 9, 0}, {0, 15, 0}, false, true, true},
                      LeaveCase{"WithinTheMargin", {0, 5, 0}, {5, 0, 0}, false, true, false},
                      LeaveCase{"NotAskingFallsOn", {0, 1, 0}, {0, 0, 0}, true, false, false}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(PhysicsPark, NoBoundsNothingLeavesAndBoundsSetLaterCatchBodiesAlreadyOut) {
    Engine e;
    // The ledge spans x from 28 to 32, well past the fence at 12 that is set later, and its top is
    // at y = 0.
    Box(e, "ground", {30, -0.5f, 0}, {4, 1, 4});
    RigidBody& resting = Pooled(e, "resting", {30, 0.1f, 0});  // on a ledge outside the level
    RigidBody& falling = Pooled(e, "falling", {0, 1, 0});
    // The body has to be asleep before the bounds exist; otherwise the check below would only show
    // that a moving body is caught.
    for (int i = 0; i < 250 && !resting.IsSleeping(); ++i) Steps(e, 1);
    ASSERT_TRUE(resting.IsSleeping());
    EXPECT_FALSE(resting.parked());
    EXPECT_FALSE(falling.parked());  // far below by now, but there are no bounds

    LevelBounds(e);
    Steps(e, 1);
    EXPECT_TRUE(resting.parked());  // asleep outside: caught when the bounds came
    EXPECT_TRUE(falling.parked());

    e.physics().ClearActiveBounds();
    RigidBody& later = Pooled(e, "later", {0, -50, 0});
    Steps(e, 5);
    EXPECT_FALSE(later.parked());
    EXPECT_TRUE(resting.parked());  // parked bodies stay parked
}

// No bounds are set in this test, so parking at rest has to work without them.
TEST(PhysicsPark, ABodyAskingToParkAtRestIsParkedWhenItSleeps) {
    Engine e;
    Object& ground = Box(e, "ground", {0, -0.5f, 0}, {20, 1, 20});
    auto& groundLog = ground.AddComponent<CallLog>();
    Object& piece = Box(e, "piece", {0, 1, 0}, {0.5f, 0.5f, 0.5f});
    RigidBody& rb = Body(piece, false);
    rb.parkAtRest = true;
    auto& log = piece.AddComponent<CallLog>();
    Object& still = Box(e, "still", {3, 1, 0}, {0.5f, 0.5f, 0.5f});
    RigidBody& notAsking = Body(still, false);
    ASSERT_TRUE(StepUntilParked(e, rb));
    // The second box drops from the same height onto the same ground and sleeps too, which shows
    // that the flag, and not sleep alone, decides parking.
    EXPECT_TRUE(notAsking.IsSleeping());
    EXPECT_FALSE(notAsking.parked());
    EXPECT_NEAR(piece.transform().position().y, 0.25f, 0.03f);
    EXPECT_EQ(log.Count("hit ground"), 1);
    EXPECT_EQ(groundLog.Count("hit piece"), 1);
    Steps(e, 20);
    // The landing stays the only entry: being taken off the ground by parking must not reach the
    // piece as a further call.
    EXPECT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(groundLog.Count("hit piece"), 1);
}

// How a parked body is handed out again, and what does not count as that.
struct ReturnCase {
    const char* name;
    std::function<void(RigidBody&)> handOut;
    bool back;
};

void PrintTo(const ReturnCase& c, std::ostream* os) {
    *os << c.name;
}

class PhysicsParkReturnTest : public ::testing::TestWithParam<ReturnCase> {};

TEST_P(PhysicsParkReturnTest, AParkedBodyComesBackWhereItsObjectIsWhenHandedOut) {
    Engine e;
    LevelBounds(e);
    Box(e, "ground", {0, -0.5f, 0}, {20, 1, 20});
    RigidBody& rb = Pooled(e, "arrow", {0, 5, 0});
    rb.useGravity = false;
    rb.SetVelocity({0, 0, 40});
    ASSERT_TRUE(StepUntilParked(e, rb));
    // Taken while the body is out of the world, so coming back must add exactly one and staying
    // parked must add none.
    const int parkedCount = e.physics().objectCount();

    // The pool moves it back to the launch point; that alone does not bring it back.
    rb.transform().SetPosition({0, 3, 0});
    rb.useGravity = true;
    Steps(e, 2);
    ASSERT_TRUE(rb.parked());

    GetParam().handOut(rb);
    Steps(e, 1);
    EXPECT_EQ(rb.parked(), !GetParam().back);
    if (!GetParam().back) {
        EXPECT_EQ(e.physics().objectCount(), parkedCount);
        EXPECT_EQ(rb.transform().position(), glm::vec3(0, 3, 0));
        return;
    }
    EXPECT_EQ(e.physics().objectCount(), parkedCount + 1);
    EXPECT_EQ(e.physics().parkedCount(), 0);
    // It starts from the launch point and falls from there onto the ground.
    EXPECT_NEAR(rb.transform().position().x, 0.0f, 0.05f);
    // This also shows that the old flight is forgotten: a leftover speed of 40 would carry the
    // body 0.8 along z in a single step.
    EXPECT_NEAR(rb.transform().position().z, 0.0f, 0.05f);
    EXPECT_LT(rb.transform().position().y, 3.0f + 0.05f);
    EXPECT_GT(rb.transform().position().y, 2.5f);
    Steps(e, 100);
    EXPECT_NEAR(rb.transform().position().y, 0.1f, 0.03f);
    // The ray goes down from y = 2 and meets the top of the resting sphere at 0.2 before the
    // ground at 0, so the first hit is the arrow only if queries see it again.
    const auto hit = e.physics().Raycast({0, 2, 0}, {0, -1, 0}, 5.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(&hit->collider->object(), &rb.object());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PhysicsParkReturnTest,
    ::testing::Values(ReturnCase{"GivenAVelocity",
                                 [](RigidBody& rb) {
                                     rb.SetVelocity({0, 0, 0.01f});
                                 },
                                 true},
                      ReturnCase{"Pushed",
                                 [](RigidBody& rb) {
                                     rb.AddForce({0, 0.01f, 0}, ForceMode::Impulse);
                                 },
                                 true},
                      ReturnCase{"MovedAsABody",
                                 [](RigidBody& rb) {
                                     // The target is where the object already is, so it is the
                                     // call that brings the body back, not a change of place.
                                     rb.MovePosition({0, 3, 0});
                                 },
                                 true},
                      ReturnCase{"Woken", [](RigidBody& rb) { rb.WakeUp(); }, true},
                      ReturnCase{"ReEnabled",
                                 [](RigidBody& rb) {
                                     rb.SetEnabled(false);
                                     rb.SetEnabled(true);
                                 },
                                 true},
                      ReturnCase{"ObjectReactivated",
                                 [](RigidBody& rb) {
                                     rb.object().SetActive(false);
                                     rb.object().SetActive(true);
                                 },
                                 true},
                      ReturnCase{"SettingsChanged",
                                 [](RigidBody& rb) {
                                     rb.mass = 2.0f;
                                     rb.drag = 1.0f;
                                 },
                                 false},
                      ReturnCase{"ExplosionOutOfReach",
                                 [](RigidBody& rb) {
                                     // The centre is 50 away and the reach is 5, so no push
                                     // arrives and the body has to stay parked.
                                     rb.AddExplosionForce(10, {50, 0, 0}, 5, 0, ForceMode::Impulse);
                                 },
                                 false}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(PhysicsPark, ParkedBodiesGetNoCallsAndNoQueryFindsThem) {
    Engine e;
    LevelBounds(e);
    RigidBody& rb = Pooled(e, "arrow", {0, 1, 0});
    // The log is added before the body is parked, so an empty log also covers the moment of
    // parking.
    auto& log = rb.object().AddComponent<CallLog>();
    ASSERT_TRUE(StepUntilParked(e, rb));
    const glm::vec3 at = rb.transform().position();

    // A kinematic box and a trigger volume put where it lies.
    Object& box = Box(e, "box", at, {1, 1, 1});
    Body(box, true);
    auto& boxLog = box.AddComponent<CallLog>();
    Object& volume = Box(e, "volume", at, {2, 2, 2}, true);
    auto& volumeLog = volume.AddComponent<CallLog>();
    Steps(e, 5);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(boxLog.Count("hit arrow"), 0);
    EXPECT_EQ(volumeLog.Count("enter arrow"), 0);
    // This is the control: the volume does report what enters it, so the zero for the arrow means
    // something.
    EXPECT_EQ(volumeLog.Count("enter box"), 1);  // the two of them do meet

    std::vector<Collider*> found;
    e.physics().OverlapSphere(found, at, 0.3f, kAllLayers, true);
    EXPECT_EQ(found.size(), 2u);  // the box and the volume, not the arrow
    for (Collider* c : found) EXPECT_NE(&c->object(), &rb.object());
    std::vector<RaycastHit> hits;
    // The ray starts 3 to the side, outside the volume's half width of 1, and passes through the
    // centre, where it would strike the arrow if that were in the world.
    e.physics().RaycastAll(hits, at + glm::vec3(-3, 0, 0), {1, 0, 0}, 6.0f, kAllLayers, true);
    EXPECT_EQ(hits.size(), 2u);
    for (const RaycastHit& h : hits) EXPECT_NE(&h.collider->object(), &rb.object());
}

TEST(PhysicsPark, ParkingInsideATriggerExitsTheVolumeAndTellsTheBodyNothing) {
    Engine e;
    Box(e, "ground", {0, -0.5f, 0}, {20, 1, 20});
    Object& volume = Box(e, "volume", {0, 1, 0}, {4, 2, 4}, true);
    auto& volumeLog = volume.AddComponent<CallLog>();
    Object& piece = Box(e, "piece", {0, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
    RigidBody& rb = Body(piece, false);
    rb.parkAtRest = true;
    auto& log = piece.AddComponent<CallLog>();
    ASSERT_TRUE(StepUntilParked(e, rb));
    Steps(e, 2);
    EXPECT_EQ(volumeLog.Count("enter piece"), 1);
    EXPECT_EQ(volumeLog.Count("exit piece"), 1);
    // The two sides differ: the volume is told that the piece has gone, while the piece, being
    // parked, hears nothing.
    EXPECT_EQ(log.Count("exit volume"), 0);
    const int stays = volumeLog.Count("stay piece");
    Steps(e, 5);
    EXPECT_EQ(volumeLog.Count("stay piece"), stays);

    // Handed out again in the same place: a fresh enter on both sides.
    rb.WakeUp();
    Steps(e, 2);
    EXPECT_EQ(volumeLog.Count("enter piece"), 2);
    EXPECT_EQ(log.Count("enter volume"), 2);
}

TEST(PhysicsPark, ABodyTiedByAJointIsNeverParked) {
    Engine e;
    // The loose body is the control: it is parked by these same bounds, so the joint is what keeps
    // the tied one in the world.
    e.physics().SetActiveBounds({50, 50, 50}, {60, 60, 60});  // everything below is outside
    RigidBody& loose = Pooled(e, "loose", {0, 0, 0});
    loose.useGravity = false;
    RigidBody& tied = Pooled(e, "tied", {3, 0, 0});
    tied.useGravity = false;
    tied.object().AddComponent<Joint>();  // pinned to the world where it is
    Steps(e, 3);
    EXPECT_TRUE(loose.parked());
    EXPECT_FALSE(tied.parked());
}

TEST(PhysicsPark, CollidersChangedWhileParkedComeBackWithTheBody) {
    Engine e;
    LevelBounds(e);
    RigidBody& rb = Pooled(e, "arrow", {0, 1, 0});
    rb.useGravity = false;
    rb.SetVelocity({0, 0, 40});
    ASSERT_TRUE(StepUntilParked(e, rb));
    const int count = e.physics().objectCount();

    // A blast volume added under it and its own sphere switched off, both while it is parked.
    Object& blast = e.CreateObject("blast", &rb.object());
    auto& volume = blast.AddComponent<SphereCollider>();
    volume.isTrigger = true;
    volume.radius = 1.0f;
    rb.object().GetComponent<SphereCollider>()->SetEnabled(false);
    Steps(e, 2);
    EXPECT_EQ(e.physics().objectCount(), count);
    EXPECT_TRUE(e.physics().OverlapSphere(rb.transform().position(), 2.0f, kAllLayers, true).empty());

    rb.transform().SetPosition({0, 3, 0});
    rb.WakeUp();
    Steps(e, 1);
    EXPECT_FALSE(rb.parked());
    // The body counts as one object even with its only solid collider off, and the trigger below
    // it as a second.
    EXPECT_EQ(e.physics().objectCount(), count + 2);  // the body (no solid now) and its volume
    const auto found = e.physics().OverlapSphere({0, 3, 0}, 0.5f, kAllLayers, true);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], &volume);
}

TEST(PhysicsPark, DestroyingAParkedBodyForgetsIt) {
    Engine e;
    LevelBounds(e);
    RigidBody& rb = Pooled(e, "arrow", {0, 1, 0});
    ASSERT_TRUE(StepUntilParked(e, rb));
    EXPECT_EQ(e.physics().parkedCount(), 1);
    e.Destroy(rb.object());
    e.RunFrame();
    EXPECT_EQ(e.physics().parkedCount(), 0);
    // The further steps would trip over an entry left behind for the freed body; rb itself must
    // not be used after the frame above.
    Steps(e, 2);
}

// A busy field of pooled bodies, some parked at rest, some past the fences: two runs with the
// same seed give the same poses to the bit.
struct FieldResult {
    // Both lists follow the order of creation, so the same index means the same body in two runs.
    std::vector<glm::vec3> poses;
    std::vector<bool> parked;
    int hits = 0;
};

FieldResult RunField(uint64_t seed) {
    Engine e(EngineOptions{seed});
    LevelBounds(e);
    Box(e, "ground", {0, -0.5f, 0}, {16, 1, 16});
    std::vector<RigidBody*> bodies;
    std::vector<CallLog*> logs;
    for (int i = 0; i < 120; ++i) {
        Random& r = e.random();
        // The values in braces are drawn from left to right, so each body takes the same numbers
        // from the seed in every run. An added or reordered draw changes the whole field.
        RigidBody& rb = Pooled(e, "body", {r.Range(-6.0f, 6.0f), r.Range(0.5f, 6.0f), r.Range(-6.0f, 6.0f)});
        // Every third body, 40 of the 120, also asks to be parked at rest; the others can be
        // parked only by passing a fence.
        rb.parkAtRest = i % 3 == 0;
        rb.SetVelocity({r.Range(-12.0f, 12.0f), r.Range(0.0f, 6.0f), r.Range(-12.0f, 12.0f)});
        bodies.push_back(&rb);
        logs.push_back(&rb.object().AddComponent<CallLog>());
    }
    Steps(e, 400);
    FieldResult out;
    for (RigidBody* rb : bodies) {
        out.poses.push_back(rb->transform().position());
        out.parked.push_back(rb->parked());
    }
    for (CallLog* log : logs) out.hits += log->Count("hit ");
    return out;
}

TEST(PhysicsPark, AFieldOfPooledBodiesRunsTheSameForTheSameSeed) {
    const FieldResult a = RunField(7);
    const FieldResult b = RunField(7);
    int parked = 0;
    for (size_t i = 0; i < a.poses.size(); ++i) {
        // No tolerance is allowed here: a difference in the last bit already means that the runs
        // diverged.
        EXPECT_EQ(a.poses[i], b.poses[i]) << i;
        EXPECT_EQ(a.parked[i], b.parked[i]) << i;
        parked += a.parked[i];
    }
    EXPECT_EQ(a.hits, b.hits);
    // Both kinds of parking happened, and not everything was parked.
    EXPECT_GT(parked, 10);
    EXPECT_LT(parked, int(a.poses.size()));
}

}  // namespace
