/*
 * Checks the volume that removes enemies on reaching the player, and its distance measure. Tests
 * call TriggerStay() directly instead of moving bodies through physics, so each call stands for
 * one contact step. A kill needs the game in play, an enemy component, the "Enemy" tag and a name
 * other than "E_", and it shows up in the level's kill count, the enemy's dead flag and its
 * changed tag and name.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "game/enemies/enemy_controller.h"
#include "game/levels/level_info.h"
#include "game/player/game_over_trigger.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace {

using State = game::GameManager::GameState;

// The scene's arrival volume during play, with a kill target out of reach, so kills only count.
class PlayerArrivalVolumeTest : public testing_support::GameplaySceneFixture {
  protected:
    void SetUp() override {
        OpenGameplay();
        SetAsideTheLevelsEnemies();
        TapToStart();
        level = &Level();
        // Far above what these tests can kill, so the level does not complete and take the game
        // out of play midway.
        level->totalkillcount = 1000;
        volume = &Only<game::GameOverTrigger>();
    }

    // Tag, name and enemy component are chosen separately, so a case can break one condition and
    // leave the others met.
    engine::Collider& Walker(const char* name, const char* tag, bool isEnemy) {
        engine::Object& o = engine.CreateObject(name);
        o.tag = tag;
        if (isEnemy) o.AddComponent<game::EnemyController>();
        return o.AddComponent<engine::CapsuleCollider>();
    }

    game::LevelInfo* level = nullptr;
    game::GameOverTrigger* volume = nullptr;
};

TEST_F(PlayerArrivalVolumeTest, OnlyLiveTaggedEnemiesAreKilled) {
    struct Case {
        const char* what;
        const char* name;
        const char* tag;
        bool isEnemy;
        bool killed;
    };
    const Case cases[] = {
        {"a live enemy", "Enemy(Clone)", "Enemy", true, true},
        {"one already on its way out", "E_", "Enemy", true, false},
        {"a dead enemy", "Body", "Un", true, false},
        {"an enemy-tagged object that is no enemy", "Prop", "Enemy", false, false},
        {"an enemy projectile", "Spear", "EnemyArrow", false, false},
    };
    // The level's count runs on across the cases, so the expected total does too: it is 1 from the
    // first case onward.
    int kills = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Collider& walker = Walker(c.name, c.tag, c.isEnemy);
        volume->TriggerStay(walker);
        if (c.killed) kills += 1;
        EXPECT_EQ(level->getcurrentkillcount(), kills);
        if (auto* enemy = walker.object().GetComponent<game::EnemyController>()) {
            EXPECT_EQ(enemy->dead, c.killed);
        }
        if (!c.killed) {
            // The volume renames what it kills, so an unchanged name shows that the walker was
            // passed over entirely.
            EXPECT_EQ(walker.object().name, c.name);
        }
    }
}

TEST_F(PlayerArrivalVolumeTest, OutsidePlayNobodyIsRemoved) {
    // One walker serves all three states; a kill in any of them would still show in the final
    // count.
    engine::Collider& walker = Walker("Enemy", "Enemy", true);
    for (State state : {State::MainMenu, State::GameOver, State::LevelComplete}) {
        Game().gamestate = state;
        volume->TriggerStay(walker);
        EXPECT_FALSE(walker.object().GetComponent<game::EnemyController>()->dead) << static_cast<int>(state);
        EXPECT_EQ(walker.object().name, "Enemy");
    }
    EXPECT_EQ(level->getcurrentkillcount(), 0);
}

TEST_F(PlayerArrivalVolumeTest, DistanceIsToTheNearestPointOfTheScaledBox) {
    // Replaces the scene's volume for this test with one whose size and scale are known.
    volume = &engine.CreateObject("ArrivalVolume").AddComponent<game::GameOverTrigger>();
    auto& box = volume->object().AddComponent<engine::BoxCollider>();
    box.isTrigger = true;
    box.size = {40, 10, 3};
    volume->transform().localPosition = {0, 0, -8};
    // The width is 40 * 3 = 120, so x runs from -60 to 60; y runs from -5 to 5 and z from -9.5 to
    // -6.5. A point at z = 23.5 is thus 23.5 + 6.5 = 30 away, and one at x = 64 is 4 away. Points
    // inside give 0.
    volume->transform().localScale = {3, 1, 1};  // 120 wide, 3 deep
    const std::pair<glm::vec3, float> cases[] = {
        {{0, 0, -8}, 0.0f},
        {{59, 0, -7}, 0.0f},  // inside
        {{0, 0, 23.5f}, 30.0f},
        {{0, 0, -19.5f}, 10.0f},
        {{64, 0, -8}, 4.0f},              // past the scaled end, not the unscaled one at 20
        {{63, 8, -8}, std::sqrt(18.0f)},  // off an edge: 3 along and 3 up
    };
    for (const auto& [point, distance] : cases)
        EXPECT_NEAR(volume->DistanceTo(point), distance, 1e-3f)
            << point.x << "," << point.y << "," << point.z;
}

TEST_F(PlayerArrivalVolumeTest, AnEnemyStayingInsideDiesOnce) {
    engine::Collider& walker = Walker("Enemy", "Enemy", true);
    for (int step = 0; step < 5; ++step) volume->TriggerStay(walker);
    EXPECT_TRUE(walker.object().GetComponent<game::EnemyController>()->dead);
    // The first stay changes the tag, and that makes the other four do nothing, leaving the count
    // at 1.
    EXPECT_EQ(walker.object().tag, "Un");
    EXPECT_NE(walker.object().name, "E_");  // the death renamed it again; later stays skip it by tag
    EXPECT_EQ(level->getcurrentkillcount(), 1);
}

}  // namespace
