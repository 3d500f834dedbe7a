// Contacts of two sleeping sides are not read again each step: the pair keeps its state, so the
// calls are the same as if they were.
#include <functional>
#include <ostream>
#include <string>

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

// Steps until the body sleeps; fails the test if it does not within 10 s of game time.
void StepUntilAsleep(Engine& e, const RigidBody& rb) {
    for (int i = 0; i < 500 && !rb.IsSleeping(); ++i) Steps(e, 1);
    ASSERT_TRUE(rb.IsSleeping());
}

struct WakeCase {
    const char* name;
    std::function<void(Engine&, Object& crate)> wake;
    int hitsAfter;  // collision-enters the crate has had with the ground in all
};

void PrintTo(const WakeCase& c, std::ostream* os) {
    *os << c.name;
}

class PhysicsSleepWakeTest : public ::testing::TestWithParam<WakeCase> {};

TEST_P(PhysicsSleepWakeTest, ATouchingPairThatSleptGetsNoSecondEnter) {
    Engine e;
    Box(e, "ground", {0, -0.5f, 0}, {20, 1, 20});
    Object& crate = Box(e, "crate", {0, 1, 0}, {1, 1, 1});
    RigidBody& rb = Body(crate, false);
    auto& log = crate.AddComponent<CallLog>();
    StepUntilAsleep(e, rb);
    Steps(e, 20);  // both sides asleep: the pair is carried, not re-read
    ASSERT_EQ(log.Count("hit ground"), 1);

    GetParam().wake(e, crate);
    Steps(e, 150);
    EXPECT_EQ(log.Count("hit ground"), GetParam().hitsAfter);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.03f);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PhysicsSleepWakeTest,
    ::testing::Values(WakeCase{"WokenByCall",
                               [](Engine&, Object& c) { c.GetComponent<RigidBody>()->WakeUp(); }, 1},
                      WakeCase{"PushedAlongTheGround",
                               [](Engine&, Object& c) {
                                   c.GetComponent<RigidBody>()->SetVelocity({1.5f, 0, 0});
                               },
                               1},
                      WakeCase{"AnotherBodyLandsOnIt",
                               [](Engine& e, Object&) {
                                   Body(Box(e, "dropped", {0, 2, 0}, {0.5f, 0.5f, 0.5f}), false);
                               },
                               1},
                      // It leaves the ground and comes back: a new touch.
                      WakeCase{"LiftedByCodeAndDropped",
                               [](Engine&, Object& c) {
                                   c.transform().SetPosition({0, 2, 0});
                               },
                               2}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(PhysicsSleep, TriggerStayGoesOnEachStepWhileBothSidesSleep) {
    Engine e;
    Box(e, "ground", {0, -0.5f, 0}, {20, 1, 20});
    Object& volume = Box(e, "volume", {0, 1, 0}, {4, 2, 4}, true);
    auto& volumeLog = volume.AddComponent<CallLog>();
    Object& crate = Box(e, "crate", {0, 0.6f, 0}, {1, 1, 1});
    RigidBody& rb = Body(crate, false);
    StepUntilAsleep(e, rb);
    ASSERT_EQ(volumeLog.Count("enter crate"), 1);

    const int stays = volumeLog.Count("stay crate");
    Steps(e, 25);
    EXPECT_EQ(volumeLog.Count("stay crate"), stays + 25);
    EXPECT_EQ(volumeLog.Count("exit crate"), 0);
    EXPECT_EQ(volumeLog.Count("enter crate"), 1);

    // Woken and carried out: one exit, and the stays end.
    rb.useGravity = false;
    rb.SetVelocity({0, 0, 10});
    Steps(e, 30);
    EXPECT_EQ(volumeLog.Count("exit crate"), 1);
    const int staysAfter = volumeLog.Count("stay crate");
    Steps(e, 5);
    EXPECT_EQ(volumeLog.Count("stay crate"), staysAfter);
}

TEST(PhysicsSleep, AStackThatSleptKeepsItsPairsWhenTheTopIsWoken) {
    Engine e;
    Box(e, "ground", {0, -0.5f, 0}, {20, 1, 20});
    Object& bottom = Box(e, "bottom", {0, 0.5f, 0}, {1, 1, 1});
    Object& top = Box(e, "top", {0, 1.5f, 0}, {1, 1, 1});
    RigidBody& lower = Body(bottom, false);
    RigidBody& upper = Body(top, false);
    auto& bottomLog = bottom.AddComponent<CallLog>();
    auto& topLog = top.AddComponent<CallLog>();
    StepUntilAsleep(e, lower);
    StepUntilAsleep(e, upper);
    Steps(e, 10);
    ASSERT_EQ(bottomLog.Count("hit top"), 1);
    ASSERT_EQ(bottomLog.Count("hit ground"), 1);

    upper.WakeUp();
    Steps(e, 60);
    EXPECT_EQ(bottomLog.Count("hit top"), 1);
    EXPECT_EQ(bottomLog.Count("hit ground"), 1);
    EXPECT_EQ(topLog.Count("hit bottom"), 1);
}

}  // namespace
