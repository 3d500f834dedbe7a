/*
 * Opens the gameplay scene as it was authored and checks that the player rig, the arrival volume
 * and the sound catalogue fit the code that uses them. Subjects are looked up by component type,
 * then either their references are read or a tagged body is dropped into a volume. The volumes
 * react to physics overlaps, so a dropped body has no effect until RunFor has stepped the engine.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/media/camera.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/enemies/enemy_controller.h"
#include "game/flow/player_manager.h"
#include "game/interface/sounds_manager.h"
#include "game/player/game_over_trigger.h"
#include "game/player/lauch_point.h"
#include "game/player/player_camera.h"
#include "game/player/player_controller.h"
#include "game/player/player_health_trigger.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace {

// The authored player rig, arrival volume and sound catalogue, as the gameplay scene holds them.
class PlayerTemplatesTest : public testing_support::GameplaySceneFixture {
  protected:
    void SetUp() override { OpenGameplay(); }
    // A body of the tag dropped at `where`, inside whatever volume is there.
    engine::Object& Body(const char* tag, const glm::vec3& where) {
        engine::Object& o = engine.CreateObject(tag);
        o.tag = tag;
        o.transform().SetPosition(where);
        auto& body = o.AddComponent<engine::RigidBody>();
        // Kinematic, so gravity does not carry the body out of the volume while the physics steps
        // look for overlaps.
        body.isKinematic = true;
        o.AddComponent<engine::SphereCollider>().radius = 0.2f;
        return o;
    }
};

TEST_F(PlayerTemplatesTest, ThePlayerRigIsWiredAndTheHitVolumeTakesEnemyProjectiles) {
    game::PlayerController* pc = Only<game::PlayerManager>().CurrentPlayer.Get();
    ASSERT_NE(pc, nullptr);
    engine::Object& rig = pc->object();

    // Asserted rather than expected: the lines below dereference these, and a missing reference
    // should end the test instead of crashing it.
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
    // One object carries both the camera and PlayerCamera, and the launch point is its child, so
    // turning the view turns the aim too.
    engine::Object& turning = *lp.object().parent();
    EXPECT_NE(turning.GetComponent<game::PlayerCamera>(), nullptr);
    EXPECT_NE(turning.GetComponent<engine::Camera>(), nullptr);
    EXPECT_EQ(Game().camera_.Get(), turning.GetComponent<engine::Camera>());
    auto* hitCollider = pc->PlayerHealth->object().GetComponent<engine::Collider>();
    ASSERT_NE(hitCollider, nullptr);
    EXPECT_TRUE(hitCollider->isTrigger);

    engine::Object& spear = Body("EnemyArrow", pc->PlayerHealth->transform().position());
    RunFor(0.1);
    // 0.1 s spans about five physics steps of 0.02 s. A hit counted once per step would lower the
    // health further and record more than one vibration.
    EXPECT_EQ(pc->health(), 19);
    EXPECT_EQ(Vibrations(), std::vector<int>{20});
    RunFor(0.3);
    EXPECT_FALSE(spear.activeSelf());
}

TEST_F(PlayerTemplatesTest, TheArrivalVolumeKillsAnEnemyThatReachesItOnce) {
    SetAsideTheLevelsEnemies();
    TapToStart();
    game::LevelInfo& level = Level();
    // Far above the single kill made here, so reaching the target does not complete the level
    // mid-test.
    level.totalkillcount = 1000;
    engine::Object& volume = Only<game::GameOverTrigger>().object();
    engine::Object& enemy = Body("Enemy", volume.transform().position());
    auto& controller = enemy.AddComponent<game::EnemyController>();
    RunFor(0.5);  // many physics steps with the enemy inside
    EXPECT_TRUE(controller.dead);
    EXPECT_EQ(level.getcurrentkillcount(), 1);
}

TEST_F(PlayerTemplatesTest, TheSoundCatalogueHoldsAClipForEveryKind) {
    const game::SoundsManager& sounds = Only<game::SoundsManager>();
    for (const auto* list : {&sounds.ArrowsFlySounds, &sounds.PeopleDeathSounds, &sounds.SwordSwooshSounds,
                             &sounds.ThingsFallOnWaterSounds, &sounds.BuildingBreakSounds,
                             &sounds.GroundBreakSounds, &sounds.HitWithArrowSounds}) {
        // Checked first, since the loop below would pass an empty list without testing a clip.
        ASSERT_FALSE(list->empty());
        for (const auto& clip : *list) EXPECT_NE(clip, nullptr);
    }
    for (const auto* clip : {&sounds.HitSound, &sounds.BlastSound, &sounds.WeaponSwitchSound,
                             &sounds.CoinCollectSound, &sounds.WeaponUpgradeSound, &sounds.GrenadeSound})
        EXPECT_NE(*clip, nullptr);
}

}  // namespace
