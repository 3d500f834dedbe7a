/*
 * Checks how enemies walk, turn, hide, fall and animate, frame by frame through the batched
 * updates. The game state decides much of it: timed turns run in play but not in the main menu,
 * and the end states freeze movement. The first frame after a spawn only sets the enemy up and
 * draws its speed, so tests run it before they override the speed or measure a position. Waiting
 * times are chosen just short of and just past each timer.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "engine/media/animator.h"
#include "game/enemies/enemy_animator_controller.h"
#include "tests/game/enemies/enemy_fixture.h"

namespace {

using enemy_test::EnemyFixture;
using enemy_test::State;
using Kind = game::EnemyType::Type;

class EnemyMovementTest : public EnemyFixture {
  protected:
    // Gives the turn in one direction as 0 up to 360 degrees. Adding 720 keeps the dividend
    // positive, since fmod keeps its sign: from 350 to 20 gives 390, so 30. A turn of 10 degrees
    // the other way reads as 350.
    static float YawGap(float from, float to) { return std::fmod(to - from + 720.0f, 360.0f); }
};

// Menu walks start far from the arrival volume, which holds enemies 30 units away on the title.
TEST_F(EnemyMovementTest, WalksStraightInTheMainMenuAndFreezesAfterThePlay) {
    // A yaw of 90 degrees faces along x, so the walk should show in x alone.
    game::EnemyUnarmored& e = Spawn(Kind::EnemyUnarmored, {-5, 0, 45}, 90);
    engine.RunFrame();
    const float speed = e.enemyspeed;
    const glm::vec3 start = e.transform().position();
    RunFor(3.0);  // past the first timed turn, which the main menu does not run
    const glm::vec3 walked = e.transform().position() - start;
    // The tolerance equals a tenth of a second of walking.
    EXPECT_NEAR(walked.x, speed * 3.0f, speed * 0.1f);
    EXPECT_NEAR(walked.z, 0.0f, 0.05f);
    EXPECT_NEAR(e.transform().position().y, 0.0f, 0.05f);
    EXPECT_NEAR(Yaw(e), 90.0f, 0.01f);

    for (State frozen : {State::GameOver, State::LevelComplete}) {
        game->gamestate = frozen;
        const glm::vec3 at = e.transform().position();
        RunFor(0.5);
        // An exact comparison, as a frozen enemy must not creep even slightly.
        EXPECT_EQ(e.transform().position(), at);
    }
}

TEST_F(EnemyMovementTest, AnEnemyCreatedButNotSentDoesNothing) {
    game::EnemyUnarmored& e = Spawn(Kind::EnemyUnarmored, {0, 0, 0});
    e.object().SetActive(false);
    RunFor(0.5);
    EXPECT_FALSE(e.capsuleSettingsCopied());
    // Spawn registered the enemy for batched updates, so both the manager's route and this direct
    // call must leave an inactive one alone.
    e.BatchUpdate();
    EXPECT_EQ(e.transform().position(), glm::vec3(0.0f));
}

TEST_F(EnemyMovementTest, InPlayTheFirstTurnComesAfterOneSecondThenEveryTenSeconds) {
    game->gamestate = State::GamePlay;
    game::EnemyUnarmored& e = Spawn(Kind::EnemyUnarmored, {0, 0, 0});
    engine.RunFrame();
    // Standing still keeps the enemy clear of anything that might turn it, leaving the timer as
    // the cause.
    e.enemyspeed = 0;
    RunFor(0.9);
    EXPECT_NEAR(Yaw(e), 0.0f, 0.01f);
    RunFor(0.5);
    const float first = Yaw(e);
    EXPECT_GE(YawGap(0, first), 10.0f - 0.01f);
    // The first turn came at about 1.0 second and reset the timer to 10; 1.4 seconds have passed,
    // so 9.6 remain.
    EXPECT_NEAR(e.timeLeft(), 9.6f, 0.05f);
    // This brings the time to 10.4 seconds, before the second turn due at about 11; the next wait
    // goes past it.
    RunFor(9.0);
    EXPECT_EQ(Yaw(e), first);
    RunFor(1.0);
    EXPECT_NE(Yaw(e), first);
}

TEST_F(EnemyMovementTest, ObstacleMarkersTurnItAwayEachTime) {
    game::EnemyUnarmored& e = Spawn(Kind::EnemyUnarmored, {0, 0, 50});
    engine.RunFrame();
    e.enemyspeed = 6;
    Marker("Fence", "Untagged", {0, 1, 54});  // untagged: no turn
    Marker("RayA", "Ray", {0, 1, 58});
    // At 6 units a second this covers 1.8 units, well short of the Ray marker 8 units ahead.
    RunFor(0.3);
    EXPECT_NEAR(Yaw(e), 0.0f, 0.01f) << "only Ray markers turn it";
    float before = Yaw(e);
    int turns = 0;
    // The frame limit ends the search if no turn comes, and the assertion below then fails instead
    // of the test hanging.
    for (int frame = 0; frame < 90 && turns == 0; ++frame) {
        engine.RunFrame();
        if (std::fabs(Yaw(e) - before) > 0.01f) ++turns;
    }
    ASSERT_EQ(turns, 1);
    RunFor(0.3);
    // Turns at a marker are 100 to 180 degrees, with a small allowance for converting angles.
    const float gap = YawGap(before, Yaw(e));
    EXPECT_GE(gap, 100.0f - 0.05f);
    EXPECT_LE(gap, 180.0f + 0.05f);
    EXPECT_NEAR(e.timeLeft(), 10.0f, 1e-4f) << "the main menu does not run the timer";

    // A second marker straight ahead within the second: a second turn.
    const glm::vec3 ahead = e.transform().position() + e.transform().forward() * 3.0f;
    Marker("RayB", "Ray", {ahead.x, 1, ahead.z});
    before = Yaw(e);
    // 0.9 seconds at 6 units a second is 5.4 units, enough to reach the marker 3 units ahead.
    RunFor(0.9);
    EXPECT_GE(YawGap(before, Yaw(e)), 100.0f - 0.05f);
}

TEST_F(EnemyMovementTest, ADeadEnemyDoesNotTurn) {
    game::EnemyUnarmored& e = Spawn(Kind::EnemyUnarmored, {0, 0, 0});
    engine.RunFrame();
    e.EnemyDeath(false, false, false);
    // Both arguments are tried because death must block the turn whichever is passed.
    e.ChnageDirection(0);
    e.ChnageDirection(-1);
    RunFor(0.5);
    EXPECT_NEAR(Yaw(e), 0.0f, 0.01f);
}

TEST_F(EnemyMovementTest, AHiderHidesTenSecondsAtItsMarkerThenRunsOn) {
    game->gamestate = State::GamePlay;
    auto& marker = engine.CreateObject("Marker");
    marker.transform().localPosition = {0, 5, 10};  // height does not count
    game::EnemyUnarmored& e = Spawn(Kind::EnemyUnarmored, {0, 0, 0}, 0, true);
    e.MoveDirection.Reset(&marker);
    engine.RunFrame();
    // Stops on the frame the enemy arrives, so the ten seconds of hiding are counted from there;
    // 300 frames is the limit.
    for (int frame = 0; frame < 300 && !e.dontmove; ++frame) engine.RunFrame();
    ASSERT_TRUE(e.dontmove);
    // Arrival uses up the hide request, so the enemy does not hide again at the same marker.
    EXPECT_FALSE(e.MyType.Hide);
    EXPECT_LE(
        glm::length(glm::vec2(e.transform().position().x, e.transform().position().z) - glm::vec2(0, 10)),
        1.0f + 1e-4f);
    EXPECT_EQ(e.EAC->animator->GetInteger("Phase"), 4);
    const glm::vec3 hidden = e.transform().position();
    // Still hiding at 9.9 seconds; the later wait makes 10.5, by which time it runs, with Phase
    // changed from 4 to 2.
    RunFor(9.9);
    EXPECT_TRUE(e.dontmove);
    EXPECT_EQ(e.transform().position(), hidden);
    RunFor(0.6);
    EXPECT_FALSE(e.dontmove);
    EXPECT_EQ(e.EAC->animator->GetInteger("Phase"), 2);
    EXPECT_GT(glm::length(e.transform().position() - hidden), 1.0f);
}

TEST_F(EnemyMovementTest, ArrivalIsAtOneUnitOfHorizontalDistance) {
    game->gamestate = State::GamePlay;  // the main menu holds enemies at their markers
    // The limit itself counts as arrival: 1.0 stops the enemy and 1.01 does not.
    const std::pair<float, bool> cases[] = {{1.0f, true}, {1.01f, false}};
    float x = 0;
    for (auto [distance, arrives] : cases) {
        auto& marker = engine.CreateObject("Marker");
        marker.transform().localPosition = {x, 7, distance};
        game::EnemyUnarmored& e = Spawn(Kind::EnemyUnarmored, {x, 0, 0}, 0, true);
        e.MoveDirection.Reset(&marker);
        // Taken off the manager's list so that the single BatchUpdate below is the one that
        // decides.
        updates->DeregisterSlicedUpdate(&e);
        engine.RunFrame();  // first frame: set-up only
        // Without speed the enemy cannot shorten the distance during the update under test.
        e.enemyspeed = 0;
        e.BatchUpdate();
        EXPECT_EQ(e.dontmove, arrives) << distance;
        x += 5;
    }
}

TEST_F(EnemyMovementTest, FallsWithGrowingSpeedAndKeepsItAfterLanding) {
    game::EnemyUnarmored& e = Spawn(Kind::EnemyUnarmored, {0, 4, 0});
    engine.RunFrame();
    e.enemyspeed = 0;
    float lastSpeed = 0;
    for (int i = 0; i < 20; ++i) {
        engine.RunFrame();
        // Downward speed is negative, so falling faster means a smaller value on each frame.
        EXPECT_LT(e.velocity().y, lastSpeed);
        lastSpeed = e.velocity().y;
    }
    RunFor(1.5);
    EXPECT_NEAR(e.transform().position().y, 0.02f, 0.03f);
    const float landed = e.velocity().y;
    EXPECT_LT(landed, -5.0f);
    RunFor(0.5);
    // Ground contact neither clears the speed nor adds to it, so the value is compared exactly.
    EXPECT_EQ(e.velocity().y, landed) << "the fall speed carries into the next fall";
    EXPECT_NEAR(e.transform().position().y, 0.02f, 0.03f);
}

TEST_F(EnemyMovementTest, ASentEnemyWalksWithTheWalkClip) {
    for (Kind kind : {Kind::EnemyUnarmored, Kind::EnemyGaintUnarmored}) {
        game::EnemyUnarmored& e = Spawn(kind, {float(kind) * 5, 0, 0});
        RunFor(0.5);
        const engine::Animator& animator = *e.EAC->animator;
        EXPECT_EQ(animator.GetInteger("Phase"), 1) << kind;
        ASSERT_NE(animator.currentState(), nullptr);
        EXPECT_EQ(animator.currentState()->name, "Walk") << kind;
        // After half a second of walking the clip time must be close to that; restarting the clip
        // on each frame would hold it near zero.
        EXPECT_GT(animator.stateTime(), 0.4) << "the walk plays on, not restarted each frame";
    }
}

TEST_F(EnemyMovementTest, AnimatorPhasesDriveTheModelsStates) {
    game::EnemyUnarmored& e = Spawn(Kind::EnemyUnarmored);
    engine.RunFrame();
    game::EnemyAnimatorController& phases = *e.EAC;
    engine::Animator& animator = *phases.animator;
    using Play = void (game::EnemyAnimatorController::*)();
    // Idle comes last so that phase 0 is reached by a change from Hide and not merely left at its
    // starting value.
    const struct {
        Play play;
        int phase;
        const char* state;
    } cases[] = {
        {&game::EnemyAnimatorController::PlayWalkAnimation, 1, "Walk"},
        {&game::EnemyAnimatorController::PlayRunAnimation, 2, "Run"},
        {&game::EnemyAnimatorController::PlayAttackAnimation, 3, "Attack"},
        {&game::EnemyAnimatorController::PlayHideAnimation, 4, "Hide"},
        {&game::EnemyAnimatorController::PlayIdleAnimation, 0, "Idle"},
    };
    for (const auto& c : cases) {
        (phases.*c.play)();
        // The animator moves to the new state during a frame, so the state cannot be checked
        // straight after the call.
        engine.RunFrame();
        EXPECT_EQ(animator.GetInteger("Phase"), c.phase);
        ASSERT_NE(animator.currentState(), nullptr);
        EXPECT_EQ(animator.currentState()->name, c.state);
    }
    // Starting from phase 2 makes the return to 0 visible, and with no frame in between the Reset
    // trigger is still set when it is read.
    phases.PlayRunAnimation();
    phases.ResetAnimator();
    EXPECT_EQ(animator.GetInteger("Phase"), 0);
    EXPECT_TRUE(animator.IsTriggerSet("Reset"));

    game::EnemyAnimatorController bare;  // no animator: every call is harmless
    bare.PlayRunAnimation();
    bare.ResetAnimator();
}

}  // namespace
