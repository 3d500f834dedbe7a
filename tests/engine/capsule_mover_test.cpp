/*
 * Walks a capsule over boxes in a real engine and checks where it ends up, what it reports
 * touching and which trigger messages are logged. A walker is built on flat ground, obstacles are
 * added around it, and it is then driven frame by frame with small moves. Expected positions
 * follow from the box faces and the capsule's radius, with a small tolerance for the gap the mover
 * keeps.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/capsule_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "tests/engine/physics_fixture.h"

using namespace engine;
using namespace physics_test;

namespace {

// A walker on flat ground at y = 0; the capsule's foot starts just above the ground.
struct Walker {
    explicit Walker(Engine& e, glm::vec3 at = {0, 0.05f, 0}) : object(e.CreateObject("walker")) {
        Box(e, "ground", {0, -0.5f, 0}, {40, 1, 40});
        object.transform().SetPosition(at);
        mover = &object.AddComponent<CapsuleMover>();
        mover->radius = 0.3f;
        mover->height = 1.8f;
        // Half the height, so the capsule's lowest point lies at the object's own position, and
        // that position can be read as the foot.
        mover->center = {0, 0.9f, 0};
        mover->stepOffset = 0.35f;
        mover->skinWidth = 0.02f;
    }
    // One frame: a walk and a fall, as an enemy does.
    void Walk(Engine& e, glm::vec3 step, int frames) {
        for (int i = 0; i < frames; ++i) {
            // The frame runs before the moves, so both moves belong to the same frame. The
            // downward move comes last and puts the walker back on the ground after a step or a
            // slope.
            e.RunFrame();
            mover->Move(step);
            mover->Move({0, -0.2f, 0});
        }
    }
    glm::vec3 foot() const { return object.transform().position(); }
    Object& object;
    CapsuleMover* mover;
};

}  // namespace

struct StepCase {
    const char* name;
    float height;
    bool climbs;
};
// Test listings show the case by its name, not as bytes.
static void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name;
}

class CapsuleMoverStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(CapsuleMoverStepTest, ClimbsStepsUpToTheStepOffsetOnly) {
    Engine e;
    Walker w(e);
    const float h = GetParam().height;
    // Centred at half its height, the box stands on the ground with its top at h.
    Box(e, "step", {3, h / 2, 0}, {2, h, 4});  // its near face at x = 2
    // 80 frames of 0.05 ask for 4 units, well past the face at 2, so a walker that falls short was
    // stopped.
    w.Walk(e, {0.05f, 0, 0}, 80);
    if (GetParam().climbs) {
        EXPECT_GT(w.foot().x, 2.5f);
        EXPECT_NEAR(w.foot().y, h, 0.05f);
        EXPECT_TRUE(w.mover->isGrounded());
    } else {
        // The centre stops a radius before the face, at about 1.7. The lower bound of 1.5 shows
        // that it did reach the step and was not held up earlier.
        EXPECT_LT(w.foot().x, 2.0f - 0.3f + 0.01f);
        EXPECT_GT(w.foot().x, 1.5f);
        EXPECT_NEAR(w.foot().y, 0.0f, 0.05f);
        // The last move of a walk is the downward one, so either a side contact or standing on the
        // ground is accepted.
        EXPECT_TRUE(w.mover->collisionFlags() & CollidedSides || w.mover->isGrounded());
    }
}

// The two heights lie on either side of the walker's step offset of 0.35.
INSTANTIATE_TEST_SUITE_P(Heights, CapsuleMoverStepTest,
                         ::testing::Values(StepCase{"Low", 0.3f, true}, StepCase{"High", 0.5f, false}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(CapsuleMover, SlidesAlongAWallItWalksInto) {
    Engine e;
    Walker w(e);
    Box(e, "wall", {0, 1, 1.5f}, {20, 2, 1});  // its face at z = 1
    // 3 units are asked along each axis. The wall holds z at about 0.7, while x must still pass
    // 2.5.
    w.Walk(e, {0.05f, 0, 0.05f}, 60);
    EXPECT_LE(w.foot().z, 1.0f - 0.3f + 0.01f);
    EXPECT_GT(w.foot().z, 0.6f);
    EXPECT_GT(w.foot().x, 2.5f);  // kept most of its sideways motion
    // The walk ended with a downward move, so one more move into the wall is made before the flags
    // are read.
    w.mover->Move({0.05f, 0, 0.05f});
    EXPECT_TRUE(w.mover->collisionFlags() & CollidedSides);
}

struct SlopeCase {
    const char* name;
    float degrees;
    bool climbs;
};
static void PrintTo(const SlopeCase& c, std::ostream* os) {
    *os << c.name;
}

class CapsuleMoverSlopeTest : public ::testing::TestWithParam<SlopeCase> {};

TEST_P(CapsuleMoverSlopeTest, WalksUpSlopesWithinTheLimit) {
    Engine e;
    Walker w(e);
    w.mover->slopeLimit = 45.0f;
    // Lowered from the walker's 0.35, so that the slope limit decides the climb and not the step
    // offset.
    w.mover->stepOffset = 0.1f;
    // A ramp rising along +x from x = 1.
    Object& ramp = Box(e, "ramp", {0, 0, 0}, {6, 0.2f, 4});
    const float a = glm::radians(GetParam().degrees);
    ramp.transform().SetRotation(glm::angleAxis(a, glm::vec3(0, 0, 1)));
    // Puts the low end of the ramp's upper face at x = 1, y = 0. The first term goes half the
    // length, 3, up the slope; the second goes half the thickness, 0.1, down along the face's
    // normal. At 30 degrees the centre comes to about (3.65, 1.41).
    ramp.transform().SetPosition(glm::vec3(1 + 3 * std::cos(a), 3 * std::sin(a), 0) +
                                 glm::vec3(std::sin(a), -std::cos(a), 0) * 0.1f);
    // 2.4 units are asked, which would end about 1.4 past the ramp's foot. A 30 degree face is
    // about 0.8 high there, comfortably over the 0.4 expected.
    w.Walk(e, {0.03f, 0, 0}, 80);
    if (GetParam().climbs)
        EXPECT_GT(w.foot().y, 0.4f);
    else
        EXPECT_LT(w.foot().y, 0.2f);
}

INSTANTIATE_TEST_SUITE_P(Angles, CapsuleMoverSlopeTest,
                         ::testing::Values(SlopeCase{"Gentle", 30.0f, true},
                                           SlopeCase{"Steep", 60.0f, false}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(CapsuleMover, GroundedOnlyWhenStandingAndVelocityIsThisFramesMotion) {
    Engine e;
    Walker w(e, {0, 3, 0});
    e.RunFrame();
    w.mover->Move({0, -0.1f, 0});
    EXPECT_FALSE(w.mover->isGrounded());
    // With the first move these ask for 4.1 units down from a height of 3, so the last ones are
    // stopped by the ground.
    for (int i = 0; i < 40; ++i) w.mover->Move({0, -0.1f, 0});
    EXPECT_TRUE(w.mover->isGrounded());
    EXPECT_NEAR(w.foot().y, 0.0f, 0.03f);
    // Starts a new frame, so that the long fall is not counted in the velocity checked next.
    e.RunFrame();
    w.mover->Move({0.1f, 0, 0});
    w.mover->Move({0.1f, 0, 0});
    // Both moves of the frame add up: 0.2 units in a sixtieth of a second is 12 units a second.
    EXPECT_NEAR(w.mover->velocity().x, 0.2f * 60.0f, 1e-3f);
    // Tiny moves are ignored.
    const glm::vec3 at = w.foot();
    w.mover->Move({0.0001f, 0, 0});
    EXPECT_EQ(w.foot(), at);
}

TEST(CapsuleMover, IgnoresItsOwnRagdollAndTriggersButEntersThem) {
    Engine e;
    Walker w(e);
    // A kinematic bone inside the capsule and a volume ahead.
    Object& bone = Box(e, "bone", {0, 1, 0}, {0.3f, 0.3f, 0.3f});
    // Being a child of the walker is what makes the bone its own; it overlaps the capsule from the
    // start and would otherwise be in its way.
    bone.SetParent(&w.object);
    Body(bone, true);
    Object& volume = Box(e, "volume", {2, 1, 0}, {1, 2, 2}, true);
    auto& log = volume.AddComponent<CallLog>();
    auto& walkerLog = w.object.AddComponent<CallLog>();
    // The volume spans x from 1.5 to 2.5. After 3 units the capsule's back is at about 2.7, clear
    // of it, so one enter and one exit are due.
    w.Walk(e, {0.05f, 0, 0}, 60);
    EXPECT_GT(w.foot().x, 2.9f);  // nothing stopped it
    EXPECT_EQ(log.Count("enter walker"), 1);
    EXPECT_EQ(log.Count("exit walker"), 1);
    EXPECT_EQ(walkerLog.Count("enter volume"), 1);
}

TEST(CapsuleMover, DestroyedAndAddedAgainAtRunTime) {
    Engine e;
    Walker w(e);
    Object& volume = Box(e, "volume", {0, 1, 0}, {2, 2, 2}, true);
    auto& log = volume.AddComponent<CallLog>();
    // Drifts only 0.003 along z, enough frames to log the enter while staying well inside the
    // volume.
    w.Walk(e, {0, 0, 0.001f}, 3);
    ASSERT_EQ(log.Count("enter walker"), 1);

    CapsuleMover settings;  // held aside, as a dying enemy keeps them
    // Copied before the mover is destroyed, since the revived one takes its settings from here.
    settings.CopySettings(*w.mover);
    e.Destroy(*w.mover);
    e.RunFrame();
    e.RunFrame();
    EXPECT_EQ(log.Count("exit walker"), 0);  // a destroyed side gets no exit
    auto& revived = w.object.AddComponent<CapsuleMover>();
    revived.CopySettings(settings);
    // The old pointer refers to the destroyed mover, and Walk moves whatever this points to.
    w.mover = &revived;
    // The new mover starts inside the volume, which logs a second enter, then walks out past its
    // edge at x = 1, which logs the only exit.
    w.Walk(e, {0.05f, 0, 0}, 60);
    EXPECT_GT(w.foot().x, 2.5f);
    EXPECT_EQ(log.Count("enter walker"), 2);
    EXPECT_EQ(log.Count("exit walker"), 1);
    EXPECT_EQ(e.failureCount(), 0u);
}
