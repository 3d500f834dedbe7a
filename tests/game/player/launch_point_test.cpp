/*
 * Checks the launch point's predicted arrow path and the crosshair that rides on it. The fixture
 * lays flat ground and an arrow manager that supplies the launch speed; MakeLaunchPoint() then
 * wakes a launch point under a movable rig. Time matters throughout: about one second after the
 * start the launch point looks once for the predictor's line, and from then on the crosshair can
 * follow the path and the D key can start play. The tests stop just short of that moment or run
 * just past it to see both sides.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/input/touch_input.h"
#include "engine/media/line_renderer.h"
#include "engine/media/material.h"
#include "engine/media/trajectory_predictor.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "game/player/lauch_point.h"
#include "game/weapons/arrows_manager.h"
#include "player_fixture.h"

namespace {

using game::GameManager;
using game::LauchPoint;
using player_test::PlayerFixture;

constexpr int kGroundLayer = 8;

// Compares by distance, so eps bounds the whole offset and not each axis on its own.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(glm::distance(a, b), 0.0f, eps)
        << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
}

// Each test wakes its own launch point under a fixed rig over flat ground, in the state it needs.
class LaunchPointTest : public PlayerFixture {
  protected:
    void SetUp() override {
        MakeGameManager();
        // The arrow manager is read only for its launch speed, so it stays out of the scene.
        arrows = &arrowsHolder.AddComponent<game::ArrowsManager>();
        arrows->ArrowRange = 20.0f;
        // Set by hand because the manager's object is outside the scene and does not wake to
        // register itself.
        game::ArrowsManager::instance = arrows;

        engine::Object& ground = engine.CreateObject("Ground");
        ground.layer = kGroundLayer;
        // The box is 1 high and centred at -0.5, which puts the ground's surface at y = 0, where
        // paths are expected to end.
        ground.transform().SetPosition({0.0f, -0.5f, 0.0f});
        ground.AddComponent<engine::BoxCollider>().size = {400.0f, 1.0f, 400.0f};

        // A child on the template lets a test see that the crosshair is copied together with its
        // children.
        crossHairTemplate.AddChild("Bar");
        material = std::make_shared<engine::Material>();
    }
    // The static pointer would outlive the fixture's arrow manager and leave the next test with a
    // dangling one.
    void TearDown() override { game::ArrowsManager::instance = nullptr; }

    // Each call builds a new rig and points rig and point0 at it, so those two fields refer to the
    // latest launch point. Earlier ones stay in the scene.
    LauchPoint& MakeLaunchPoint(bool withCrossHair = true) {
        rig = &engine.CreateObject("AimRig");
        rig->transform().SetPosition({0.0f, 6.0f, -10.0f});
        engine::Object& holder = rig->AddChild("LaunchPoint");
        // Inactive while the fields are filled, because waking already uses them: the predictor
        // takes the layer mask and the crosshair is made from the prefab.
        holder.SetActive(false);
        point0 = &holder.AddChild("Point0");
        point0->transform().localPosition = {0.0f, 0.0f, 0.5f};
        auto& lp = holder.AddComponent<LauchPoint>();
        lp.launchPoints.emplace_back(point0);
        // The mask has one bit per layer, so layer 8 gives 1 << 8 = 256 and the path collides with
        // the ground alone.
        lp.LayerMask_ = 1u << kGroundLayer;
        lp.TrajectoryMaterial = material;
        if (withCrossHair) lp.CrossHairPrefab.Reset(&crossHairTemplate);
        holder.SetActive(true);
        return lp;
    }
    engine::Object& CrossHair(const LauchPoint& lp) {
        engine::Object* cross = lp.crossHair();
        // A missing crosshair fails the test with a message instead of dereferencing null.
        if (!cross) throw std::runtime_error("no crosshair");
        return *cross;
    }
    glm::vec3 SecondToLast(const LauchPoint& lp) {
        const auto& points = lp.predictor()->points();
        // With fewer than two points the unsigned index wraps to a huge value, and at() throws
        // instead of reading out of bounds.
        return points.at(points.size() - 2);
    }
    void Press(char key) {
        // The swipe is zero, so the frame carries the key and no aim movement.
        engine.input().Queue(0.0f, 0.0f, std::string(1, key));
        engine.RunFrame();
    }

    engine::Object arrowsHolder{"Arrows"};
    engine::Object crossHairTemplate{"CrossHair"};
    game::ArrowsManager* arrows = nullptr;
    std::shared_ptr<engine::Material> material;
    engine::Object* rig = nullptr;
    engine::Object* point0 = nullptr;
};

TEST_F(LaunchPointTest, WakingAddsThePredictorAndAnUnparentedCrosshairAtTheOrigin) {
    LauchPoint& lp = MakeLaunchPoint();
    engine::TrajectoryPredictor* tp = lp.predictor();
    ASSERT_NE(tp, nullptr);
    EXPECT_EQ(&tp->object(), &lp.object());
    EXPECT_TRUE(tp->drawAfterPrediction);
    EXPECT_TRUE(tp->reuseLine);
    EXPECT_FLOAT_EQ(tp->accuracy, 0.99f);
    EXPECT_FLOAT_EQ(tp->lineWidth, 1.0f);
    EXPECT_EQ(tp->iterationLimit, 600);
    EXPECT_EQ(tp->layerMask, 1u << kGroundLayer);
    EXPECT_TRUE(tp->checkCollision);

    engine::Object& cross = CrossHair(lp);
    // It must be a copy: moving the template itself would carry over to whatever is made from it
    // later.
    EXPECT_NE(&cross, &crossHairTemplate);
    EXPECT_EQ(cross.parent(), nullptr);
    EXPECT_NE(cross.FindChild("Bar"), nullptr);
    ExpectNear(cross.transform().position(), glm::vec3(0.0f));
    ExpectNear(cross.transform().localScale, glm::vec3(2.0f));
    ExpectNear(cross.transform().eulerAngles(), glm::vec3(0.0f, 315.0f, 0.0f), 1e-3f);
}

TEST_F(LaunchPointTest, TheFirstSecondKeepsTheCrosshairHomeAndTheStartKeyClosed) {
    LauchPoint& lp = MakeLaunchPoint();
    while (engine.time().now < 0.95) Press('D');
    // D was pressed on every frame so far, and none of those presses may start play or be
    // remembered for later.
    EXPECT_EQ(gameManager->gamestate, GameManager::GameState::MainMenu);
    EXPECT_FALSE(lp.LR);
    ExpectNear(CrossHair(lp).transform().position(), glm::vec3(0.0f));
    ASSERT_GE(lp.predictor()->points().size(), 2u);  // the path is predicted all along
    ASSERT_NE(lp.predictor()->line(), nullptr);
    EXPECT_FALSE(lp.predictor()->line()->enabled());  // and not drawn before it is taken over

    // Carries the clock from about 0.95 past 1 second, when the line is taken over.
    RunFor(0.1);
    ASSERT_TRUE(lp.LR);
    EXPECT_EQ(lp.LR.Get(), lp.predictor()->line());
    EXPECT_FALSE(lp.LR->enabled());  // never drawn
    EXPECT_EQ(lp.LR->material, material);
    Press('D');
    EXPECT_EQ(gameManager->gamestate, GameManager::GameState::GamePlay);
}

TEST_F(LaunchPointTest, TheCrosshairFollowsTheSecondToLastPointOfThePredictedPath) {
    LauchPoint& lp = MakeLaunchPoint();
    RunFor(1.05);
    engine::TrajectoryPredictor& tp = *lp.predictor();
    const auto& points = tp.points();
    // Three points at least, so that the second to last is neither the start nor the landing
    // point.
    ASSERT_GE(points.size(), 3u);
    EXPECT_TRUE(tp.hasHit());
    EXPECT_NEAR(points.back().y, 0.0f, 0.05f);  // ends on the ground (within the contact margin)
    EXPECT_EQ(lp.LR->points, points);
    ExpectNear(CrossHair(lp).transform().position(), points[points.size() - 2]);
    // Rules out a crosshair sitting on the landing point, which the previous check alone would
    // miss if the last two points coincided.
    EXPECT_GT(glm::distance(CrossHair(lp).transform().position(), points.back()), 1e-3f);
    EXPECT_FLOAT_EQ(tp.lineLifetime, engine.time().unscaledDelta);

    // The path starts at launch point 0 with its forward direction at the arrows' speed.
    const glm::vec3 start = point0->transform().position();
    ExpectNear(points[0], start);
    const float dt = tp.stepSeconds();
    const glm::vec3 v = point0->transform().forward() * arrows->ArrowRange;
    // One step of motion under gravity, v * dt + g * dt * dt / 2, with v 20 units per second along
    // the point's forward axis. It confirms both speed and direction.
    ExpectNear(points[1], start + v * dt + 0.5f * engine.physics().gravity() * dt * dt, 1e-3f);

    // Turning the rig moves the path and the crosshair with it on the next frame.
    const glm::vec3 before = CrossHair(lp).transform().position();
    rig->transform().SetRotation(engine::QuatFromEuler({10.0f, 30.0f, 0.0f}));
    engine.RunFrame();
    EXPECT_GT(glm::distance(CrossHair(lp).transform().position(), before), 0.5f);
    ExpectNear(CrossHair(lp).transform().position(), SecondToLast(lp));
}

TEST_F(LaunchPointTest, AfterTheEndOfPlayNeitherThePathNorTheCrosshairChanges) {
    for (auto state : {GameManager::GameState::GameOver, GameManager::GameState::LevelComplete}) {
        SCOPED_TRACE(static_cast<int>(state));
        // Play is restored for each pass, since the new launch point has to predict a path and
        // find its line before the end state can freeze them.
        gameManager->gamestate = GameManager::GameState::GamePlay;
        LauchPoint& lp = MakeLaunchPoint();
        RunFor(1.05);
        gameManager->gamestate = state;
        // A copy, not a reference, so it still holds the old path when the predictor is compared
        // with it.
        const auto points = lp.predictor()->points();
        const glm::vec3 cross = CrossHair(lp).transform().position();
        // The same turn moves the crosshair in the test above; here it must have no effect.
        rig->transform().SetRotation(engine::QuatFromEuler({10.0f, 30.0f, 0.0f}));
        RunFor(0.1);
        EXPECT_EQ(lp.predictor()->points(), points);
        ExpectNear(CrossHair(lp).transform().position(), cross);
    }
}

TEST_F(LaunchPointTest, WithNoLineAfterOneSecondTheCrosshairNeverMovesButPlayCanStart) {
    // Nothing is predicted during the first second, so there is no line to find.
    gameManager->gamestate = GameManager::GameState::LevelComplete;
    // Woken in an end state, where no path is predicted, so the single lookup at one second finds
    // nothing.
    LauchPoint& lp = MakeLaunchPoint();
    RunFor(1.05);
    EXPECT_FALSE(lp.LR);
    gameManager->gamestate = GameManager::GameState::MainMenu;
    // Back in the menu prediction resumes and a line appears, but the lookup is not repeated, so
    // the crosshair stays at the origin.
    RunFor(0.2);
    ASSERT_NE(lp.predictor()->line(), nullptr);  // drawn now, but found too late
    ExpectNear(CrossHair(lp).transform().position(), glm::vec3(0.0f));
    Press('D');
    EXPECT_EQ(gameManager->gamestate, GameManager::GameState::GamePlay);
}

TEST_F(LaunchPointTest, AMissingCrosshairTemplateIsLoggedAndCostsOnlyTheMarker) {
    const uint64_t failures = engine.failureCount();
    LauchPoint& lp = MakeLaunchPoint(false);
    EXPECT_EQ(engine.failureCount(), failures + 1);
    EXPECT_EQ(lp.crossHair(), nullptr);
    RunFor(1.05);
    EXPECT_TRUE(lp.LR);
    EXPECT_GE(lp.predictor()->points().size(), 2u);
    // The one failure belongs to waking; the frames after it must cope with the absent crosshair
    // without logging more.
    EXPECT_EQ(engine.failureCount(), failures + 1);
    Press('D');
    EXPECT_EQ(gameManager->gamestate, GameManager::GameState::GamePlay);
}

}  // namespace
