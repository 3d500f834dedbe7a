#include "frontend/autoplay_driver.h"

#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "game/flow/player_manager.h"
#include "game/player/player_camera.h"
#include "game/player/player_controller.h"
#include "tests/game/enemies/enemy_fixture.h"

namespace {

using Kind = game::EnemyType::Type;
using frontend::AutoplayDriver;
using game::Weapon;

// The driver on the authored gameplay scene in play, with enemies the test places. Which way it
// swipes shows what it aims at: the field lies along +z from the launch point, so an enemy at -x
// asks for a swipe to the left and one at +x for a swipe to the right.
class AutoplayDriverTest : public enemy_test::EnemyFixture {
  protected:
    void SetUp() override {
        EnemyFixture::SetUp();
        game->gamestate = State::GamePlay;
        RunFrames(2);  // the crosshair lands on the path of the current aim
    }
    // An enemy that shoots back, as far as the driver can tell.
    game::EnemyController& Shooter(glm::vec3 at) {
        game::EnemyController& e = Spawn(Kind::EnemyUnarmored, at, 180);
        e.MyType.enemyType = Kind::EnemyArcher;
        return e;
    }
    void Up(Weapon::Weapon_ w) { game::PlayerManager::instance->CurrentPlayer->SetWeapon(w); }
    float Swipe(AutoplayDriver& driver) {
        engine::InputFrame frame;
        driver.Poll(frame);
        return frame.mouseX;
    }
};

TEST_F(AutoplayDriverTest, ArrowsAndGrenadesGoForTheNearestShooterFirst) {
    Spawn(Kind::EnemyUnarmored, {25, 0, 20}, 180);  // nearer, but harmless
    Shooter({-30, 0, 45});
    for (Weapon::Weapon_ w : {Weapon::Arrow, Weapon::Grenade}) {
        SCOPED_TRACE(static_cast<int>(w));
        AutoplayDriver driver(engine);
        Up(w);
        EXPECT_LT(Swipe(driver), 0.0f);
    }
}

TEST_F(AutoplayDriverTest, WithoutShootersArrowsGoForTheNearestEnemy) {
    Spawn(Kind::EnemyUnarmored, {25, 0, 20}, 180);
    Spawn(Kind::EnemyUnarmored, {-30, 0, 45}, 180);
    AutoplayDriver driver(engine);
    Up(Weapon::Arrow);
    EXPECT_GT(Swipe(driver), 0.0f);
}

TEST_F(AutoplayDriverTest, TheSwordAndTheNukeGoForTheDensestGroup) {
    Shooter({-30, 0, 30});
    Spawn(Kind::EnemyUnarmored, {-20, 0, 20}, 180);  // nearest of all, alone but for the shooter
    for (float dx : {0.0f, 3.0f, 6.0f, 9.0f}) Spawn(Kind::EnemyUnarmored, {30 + dx, 0, 50 + dx}, 180);
    for (Weapon::Weapon_ w : {Weapon::Sword, Weapon::Nuke}) {
        SCOPED_TRACE(static_cast<int>(w));
        AutoplayDriver driver(engine);
        Up(w);
        EXPECT_GT(Swipe(driver), 0.0f);
    }
}

TEST_F(AutoplayDriverTest, IdleNeverAimsButStillTapsThroughTheScreens) {
    Shooter({-30, 0, 45});
    AutoplayDriver idle(engine, 0.0, AutoplayDriver::Mode::Idle);
    AutoplayDriver aiming(engine);
    engine::InputFrame frame;
    for (int i = 0; i < 30; ++i) idle.Poll(frame);
    EXPECT_EQ(frame.mouseX, 0.0f);
    EXPECT_EQ(frame.mouseY, 0.0f);
    EXPECT_NE(Swipe(aiming), 0.0f) << "the same field does call for aiming";

    game->gamestate = State::MainMenu;
    engine::InputFrame title;
    idle.Poll(title);
    EXPECT_TRUE(title.keysDown.count('D'));
}

}  // namespace
