/*
 * Checks how swipes turn the player's aim camera in each game state. Every case queues a swipe,
 * runs a frame, and compares the stored angles, and mostly the resulting rotation too, with worked
 * values. valuex is the yaw and valuey the pitch, so ExpectRotation(), which takes pitch first,
 * receives them in swapped order. The menu copies the level's start angles, play adds swipes
 * within limits, and the end states freeze the aim.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/input/touch_input.h"
#include "game/levels/level_info.h"
#include "game/levels/level_manager.h"
#include "game/player/player_camera.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace {

using game::GameManager;
using game::PlayerCamera;

void ExpectRotation(const engine::Transform& t, float pitch, float yaw) {
    const glm::quat expected = engine::QuatFromEuler({pitch, yaw, 0.0f});
    // A quaternion and its negative describe the same rotation, so the absolute dot product is
    // compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(t.rotation(), expected)), 1.0f, 1e-5f)
        << "pitch " << pitch << " yaw " << yaw;
}

// The player's aim rig in the authored scene, with the limits and sensitivity the cases are
// written for.
class AimCameraTest : public testing_support::GameplaySceneFixture {
  protected:
    void SetUp() override {
        OpenGameplay();
        gameManager = &Game();
        camera = &Only<PlayerCamera>();
        // Set after the scene is open so that they replace its own values. At 0.5 a swipe of 4
        // turns the aim by 2 degrees, which the expected numbers below rely on.
        camera->mouseSensitivity = 0.5f;
        camera->XMinMax = {-30.0f, 30.0f};
        camera->YMinMax = {5.0f, 40.0f};
        levels = &Only<game::LevelManager>();
        level = &Level();
        level->CusorStartLevelValue = {0.6f, 20.0f};
    }

    void Swipe(float x, float y) {
        engine.input().Queue(x, y);
        engine.RunFrame();
    }

    game::GameManager* gameManager = nullptr;
    game::LevelManager* levels = nullptr;
    game::LevelInfo* level = nullptr;
    PlayerCamera* camera = nullptr;
};

TEST_F(AimCameraTest, TheMainMenuHoldsTheLevelsStartAnglesWhateverTheSwipe) {
    level->CusorStartLevelValue = {50.0f, -20.0f};  // outside the limits: taken as it is
    Swipe(10.0f, 10.0f);
    Swipe(-7.0f, 3.0f);
    EXPECT_FLOAT_EQ(camera->valuex, 50.0f);
    EXPECT_FLOAT_EQ(camera->valuey, -20.0f);
    ExpectRotation(camera->transform(), -20.0f, 50.0f);
}

TEST_F(AimCameraTest, WithoutALevelTheMenuKeepsTheCurrentAngles) {
    // With no current level there are no start angles to copy, so the hand-set 3 and 9 must
    // survive a frame with a swipe in it.
    levels->CurrentLevel.Reset();
    camera->valuex = 3.0f;
    camera->valuey = 9.0f;
    Swipe(10.0f, 10.0f);
    EXPECT_FLOAT_EQ(camera->valuex, 3.0f);
    EXPECT_FLOAT_EQ(camera->valuey, 9.0f);
    ExpectRotation(camera->transform(), 9.0f, 3.0f);
}

TEST_F(AimCameraTest, SwipesDuringPlayTurnBySensitivityWithinTheLimits) {
    struct Case {
        const char* what;
        float startX, startY, swipeX, swipeY, x, y;
    };
    // Yaw adds half the swipe and pitch subtracts it, then each is clamped. In the last row yaw is
    // 10 - 4 * 0.5 = 8 and pitch is 20 + 2 * 0.5 = 21; in the third, 25 + 50 is cut to 30.
    const Case cases[] = {
        {"a vertical swipe up lowers the pitch", 0, 20, 0, 4, 0, 18},
        {"a horizontal swipe right raises the yaw", 0, 20, 6, 0, 3, 20},
        {"past the highest yaw", 25, 20, 100, 0, 30, 20},
        {"past the lowest yaw", -25, 20, -100, 0, -30, 20},
        {"past the highest pitch", 0, 35, 0, -100, 0, 40},
        {"past the lowest pitch", 0, 10, 0, 100, 0, 5},
        {"both at once", 10, 20, -4, -2, 8, 21},
    };
    gameManager->gamestate = GameManager::GameState::GamePlay;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row sets its own start angles, since the camera carries them over from the row
        // before.
        camera->valuex = c.startX;
        camera->valuey = c.startY;
        Swipe(c.swipeX, c.swipeY);
        EXPECT_FLOAT_EQ(camera->valuex, c.x);
        EXPECT_FLOAT_EQ(camera->valuey, c.y);
        ExpectRotation(camera->transform(), c.y, c.x);
    }
}

TEST_F(AimCameraTest, TheTurnDoesNotDependOnTheFrameTime) {
    gameManager->gamestate = GameManager::GameState::GamePlay;
    camera->valuey = 20.0f;
    for (float step : {1.0f / 60.0f, 0.1f}) {
        engine.input().Queue(0.0f, 4.0f);
        engine.RunFrame(step);
    }
    // Two swipes of 4 take 2 degrees each, 20 - 2 - 2 = 16, although one frame lasts six times as
    // long as the other. Scaling by frame time would give another sum.
    EXPECT_FLOAT_EQ(camera->valuey, 16.0f);
}

TEST_F(AimCameraTest, AtTheEndOfPlayTheAimStaysWhereItWas) {
    gameManager->gamestate = GameManager::GameState::GamePlay;
    Swipe(8.0f, -6.0f);
    // Read back rather than computed, so the test does not depend on the angles at which play
    // began.
    const float x = camera->valuex, y = camera->valuey;
    for (auto state : {GameManager::GameState::GameOver, GameManager::GameState::LevelComplete}) {
        gameManager->gamestate = state;
        Swipe(20.0f, 20.0f);
        EXPECT_FLOAT_EQ(camera->valuex, x);
        EXPECT_FLOAT_EQ(camera->valuey, y);
        ExpectRotation(camera->transform(), y, x);
    }
}

}  // namespace
