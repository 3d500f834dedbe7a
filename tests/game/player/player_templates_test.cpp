#include <gtest/gtest.h>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/media/camera.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/enemies/enemy_controller.h"
#include "game/interface/sounds_manager.h"
#include "game/levels/level_info.h"
#include "game/levels/level_manager.h"
#include "game/player/game_over_trigger.h"
#include "game/player/lauch_point.h"
#include "game/player/player_camera.h"
#include "game/player/player_health_trigger.h"
#include "game/weapons/arrows_manager.h"
#include "player_fixture.h"

namespace {

using player_test::PlayerFixture;

// The authored player templates, loaded from the real content folder.
class PlayerTemplatesTest : public PlayerFixture {
  protected:
    PlayerTemplatesTest() : content(BARRAGE_CONTENT_DIR) {
        engine.SetContent(&content);
        content.ApplyProject(engine.layers());
        // Read only for the aim's launch speed.
        arrows = &arrowsHolder.AddComponent<game::ArrowsManager>();
        game::ArrowsManager::instance = arrows;
    }
    ~PlayerTemplatesTest() override { game::ArrowsManager::instance = nullptr; }
    // A body of the tag dropped at `where`, inside whatever volume is there.
    engine::Object& Body(const char* tag, const glm::vec3& where) {
        engine::Object& o = engine.CreateObject(tag);
        o.tag = tag;
        o.transform().SetPosition(where);
        auto& body = o.AddComponent<engine::RigidBody>();
        body.isKinematic = true;
        o.AddComponent<engine::SphereCollider>().radius = 0.2f;
        return o;
    }
    engine::ContentLibrary content;
    engine::Object arrowsHolder{"Arrows"};
    game::ArrowsManager* arrows = nullptr;
};

TEST_F(PlayerTemplatesTest, ThePlayerRigIsWiredAndTheHitVolumeTakesEnemyProjectiles) {
    MakeGameManager();
    MakeInterface();
    auto& registry = engine.CreateObject("PlayerManager").AddComponent<game::PlayerManager>();
    engine::Object& rig = engine.Instantiate(content.Template("player/player"));
    auto* pc = rig.GetComponent<game::PlayerController>();
    ASSERT_NE(pc, nullptr);
    registry.CurrentPlayer.Reset(pc);

    ASSERT_TRUE(pc->PlayerHealth);
    ASSERT_TRUE(pc->LaunchPoint_);
    game::LauchPoint& lp = *pc->LaunchPoint_;
    ASSERT_FALSE(lp.launchPoints.empty());
    ASSERT_TRUE(lp.launchPoints[0]);
    EXPECT_EQ(lp.launchPoints[0]->parent(), &lp.object());
    EXPECT_EQ(&lp.object().root(), &rig);
    ASSERT_NE(lp.crossHair(), nullptr);
    EXPECT_NE(lp.crossHair()->parent(), &rig);  // made at the top of the hierarchy
    ASSERT_NE(lp.object().parent(), nullptr);
    engine::Object& turning = *lp.object().parent();
    EXPECT_NE(turning.GetComponent<game::PlayerCamera>(), nullptr);
    EXPECT_NE(turning.GetComponent<engine::Camera>(), nullptr);
    auto* hitCollider = pc->PlayerHealth->object().GetComponent<engine::Collider>();
    ASSERT_NE(hitCollider, nullptr);
    EXPECT_TRUE(hitCollider->isTrigger);

    engine.RunFrame();
    engine::Object& spear = Body("EnemyArrow", pc->PlayerHealth->transform().position());
    RunFor(0.1);
    EXPECT_EQ(pc->health(), 19);
    EXPECT_EQ(Vibrations(), std::vector<int>{20});
    RunFor(0.3);
    EXPECT_FALSE(spear.activeSelf());
}

TEST_F(PlayerTemplatesTest, TheArrivalVolumeKillsAnEnemyThatReachesItOnce) {
    MakeGameManager().gamestate = game::GameManager::GameState::GamePlay;  // it acts only in play
    engine::Object levelHolder("Levels");
    engine::Object levelObject("Level");
    auto& levels = levelHolder.AddComponent<game::LevelManager>();
    auto& level = levelObject.AddComponent<game::LevelInfo>();
    level.totalkillcount = 1000;
    levels.CurrentLevel.Reset(&level);
    game::LevelManager::instance = &levels;

    engine::Object& volume = engine.Instantiate(content.Template("player/enemy_arrival_volume"));
    EXPECT_NE(volume.GetComponent<game::GameOverTrigger>(), nullptr);
    engine::Object& enemy = Body("Enemy", volume.transform().position());
    auto& controller = enemy.AddComponent<game::EnemyController>();
    RunFor(0.5);  // many physics steps with the enemy inside
    EXPECT_TRUE(controller.dead);
    EXPECT_EQ(level.getcurrentkillcount(), 1);
    game::LevelManager::instance = nullptr;
}

TEST_F(PlayerTemplatesTest, TheSoundCatalogueHoldsAClipForEveryKind) {
    engine::Object& holder = engine.Instantiate(content.Template("player/sounds_manager"));
    auto* sounds = holder.GetComponent<game::SoundsManager>();
    ASSERT_NE(sounds, nullptr);
    for (const auto* list : {&sounds->ArrowsFlySounds, &sounds->PeopleDeathSounds, &sounds->SwordSwooshSounds,
                             &sounds->ThingsFallOnWaterSounds, &sounds->BuildingBreakSounds,
                             &sounds->GroundBreakSounds, &sounds->HitWithArrowSounds}) {
        ASSERT_FALSE(list->empty());
        for (const auto& clip : *list) EXPECT_NE(clip, nullptr);
    }
    for (const auto* clip : {&sounds->HitSound, &sounds->BlastSound, &sounds->WeaponSwitchSound,
                             &sounds->CoinCollectSound, &sounds->WeaponUpgradeSound, &sounds->GrenadeSound})
        EXPECT_NE(*clip, nullptr);
}

}  // namespace
