// Enemies walking while the title (main menu) is shown: the walk goes on, but no enemy arrives,
// dies or comes near the arrival volume before play, however long the title stays up.
#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "engine/media/animator.h"
#include "game/enemies/enemy_animator_controller.h"
#include "game/player/game_over_trigger.h"
#include "tests/game/enemies/enemy_fixture.h"

namespace {

using enemy_test::EnemyFixture;
using enemy_test::State;
using Kind = game::EnemyType::Type;

// The gameplay scene's arrival volume: 120 wide, 3 deep, across z = -8.
class EnemyTitleWaitTest : public EnemyFixture {
  protected:
    void SetUp() override {
        EnemyFixture::SetUp();
        volume = &Only<game::GameOverTrigger>();
        ASSERT_NEAR(volume->transform().position().z, -8.0f, 1e-4f);
    }
    float ToVolume(const game::EnemyController& e) const {
        return volume->DistanceTo(e.transform().position());
    }

    game::GameOverTrigger* volume = nullptr;
};

TEST_F(EnemyTitleWaitTest, AMinuteOnTheTitleLeavesEveryEnemyAliveAndTheLevelUnstarted) {
    Keys().SetLevelNumber(2);  // a later level, where a met target starts the extra time
    std::vector<game::EnemyUnarmored*> enemies;
    for (float x : {-45.0f, -18.0f, -6.0f, 6.0f, 18.0f})  // clear of the houses
        enemies.push_back(&Spawn(Kind::EnemyUnarmored, {x, 0, 45}, 180));
    enemies.push_back(&Spawn(Kind::EnemyGaintUnarmored, {-5, 0, 62}, 180));  // fast: 14 to 20 a second
    level->totalkillcount = static_cast<int>(enemies.size());

    RunFor(60.0);
    for (const game::EnemyUnarmored* e : enemies) {
        SCOPED_TRACE(e->transform().position().x);
        EXPECT_FALSE(e->dead);
        EXPECT_LT(e->transform().position().z, 40.0f) << "the title still shows them walking in";
        EXPECT_GT(ToVolume(*e), 29.0f);
        EXPECT_TRUE(e->heldInMenu());
    }
    EXPECT_EQ(level->getcurrentkillcount(), 0);
    EXPECT_FALSE(level->ExtraTime);

    // Play: every enemy walks on from where it stood.
    std::vector<glm::vec3> stood;
    for (const auto* e : enemies) stood.push_back(e->transform().position());
    game->gamestate = State::GamePlay;
    RunFor(0.5);
    for (size_t i = 0; i < enemies.size(); ++i) {
        EXPECT_FALSE(enemies[i]->heldInMenu());
        EXPECT_GT(glm::length(enemies[i]->transform().position() - stood[i]), 1.0f) << i;
    }
}

TEST_F(EnemyTitleWaitTest, OnlyPlayRemovesTheEnemiesThatReachTheVolume) {
    game::EnemyUnarmored& walker = Spawn(Kind::EnemyUnarmored, {-20, 0, -3}, 180);
    game::EnemyUnarmored& stander = Spawn(Kind::EnemyUnarmored, {20, 0, -8}, 180);
    engine.RunFrame();
    walker.enemyspeed = 6;
    stander.enemyspeed = 0;
    RunFor(2.0);
    EXPECT_FALSE(walker.dead);
    EXPECT_FALSE(stander.dead) << "standing inside the volume on the title";
    EXPECT_NEAR(walker.transform().position().z, -3.0f, 1e-3f) << "already too near: it waits";
    EXPECT_EQ(level->getcurrentkillcount(), 0);

    game->gamestate = State::GamePlay;
    RunFor(0.9);  // before the first wandering turn
    EXPECT_TRUE(stander.dead);
    EXPECT_TRUE(walker.dead);
    EXPECT_EQ(level->getcurrentkillcount(), 2);
}

TEST_F(EnemyTitleWaitTest, AHiderWaitsAtItsMarkerAndHidesOncePlayStarts) {
    auto& marker = engine.CreateObject("Marker");
    marker.transform().localPosition = {0, 0, 60};
    game::EnemyUnarmored& e = Spawn(Kind::EnemyUnarmored, {0, 0, 50}, 0, true);
    e.MoveDirection.Reset(&marker);
    engine.RunFrame();
    e.EAC->PlayWalkAnimation();
    RunFor(10.0);
    EXPECT_TRUE(e.heldInMenu());
    EXPECT_FALSE(e.dontmove);
    EXPECT_TRUE(e.MyType.Hide) << "it has not hidden yet";
    EXPECT_LE(glm::length(glm::vec2(e.transform().position().x, e.transform().position().z - 60)),
              1.0f + 1e-4f);
    EXPECT_EQ(e.EAC->animator->GetInteger("Phase"), 0) << "it stands idle";

    game->gamestate = State::GamePlay;
    engine.RunFrame();
    EXPECT_TRUE(e.dontmove);
    EXPECT_FALSE(e.MyType.Hide);
    EXPECT_EQ(e.EAC->animator->GetInteger("Phase"), 4);
}

}  // namespace
