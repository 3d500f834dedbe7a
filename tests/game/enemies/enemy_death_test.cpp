/*
 * Follows an enemy from the blow to its removal or revival. Death can come from a direct
 * EnemyDeath call, from a weapon touching a limb, or from an arrow in flight, and the tests check
 * that it is credited once. Dying switches off the animator, hands the limb bodies to physics and
 * starts a timer that hides the enemy; ResetMe undoes this. An enemy needs one frame to set itself
 * up, so tests run a frame after spawning before they strike it.
 */
#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "engine/media/animator.h"
#include "engine/media/particle_effect.h"
#include "engine/media/renderer.h"
#include "engine/media/skinned_mesh_renderer.h"
#include "engine/physics/capsule_mover.h"
#include "engine/physics/rigid_body.h"
#include "game/enemies/enemy_animator_controller.h"
#include "game/enemies/enemy_damage.h"
#include "game/weapons/arrow_info.h"
#include "tests/game/enemies/enemy_fixture.h"

namespace {

using enemy_test::EnemyFixture;
using Kind = game::EnemyType::Type;

class EnemyDeathTest : public EnemyFixture {};

TEST_F(EnemyDeathTest, DiesOnceAsARagdollCreditsOneKillAndHidesAfterThreeSeconds) {
    const int out = level->Getcurrentactiveenemy();  // the level's own wave, set aside
    game::EnemyUnarmored& e = Spawn(Kind::EnemyUnarmored, {0, 0, 10});
    Spawn(Kind::EnemyUnarmored, {10, 0, 10});
    engine.RunFrame();
    ASSERT_EQ(e.rigidID.size(), 7u);
    for (auto& body : e.rigidID) {
        EXPECT_TRUE(body->isKinematic);
        EXPECT_FLOAT_EQ(body->mass, e.RagdollMass) << "every body takes the figure's authored mass";
        EXPECT_NE(body->object().GetComponent<game::EnemyDamage>(), nullptr);
    }
    // Taken before the blow, as the distance measured a second later shows whether the ragdoll
    // moved.
    const glm::vec3 hipsBefore = e.rigidID[0]->transform().position();
    ASSERT_EQ(level->Getcurrentactiveenemy(), out + 2);
    ASSERT_EQ(updates->enemyCount(), 2u);

    e.EnemyDeath(false, false, false);
    // The second call must change nothing: the kill count stays at 1 and the active count drops by
    // one, not two.
    e.EnemyDeath(false, true, false);
    EXPECT_TRUE(e.dead);
    EXPECT_FALSE(e.IGiveCoin);
    EXPECT_EQ(e.object().tag, "Un");
    EXPECT_EQ(e.object().name, "DeadEnemy");
    EXPECT_EQ(level->getcurrentkillcount(), 1);
    EXPECT_EQ(level->Getcurrentactiveenemy(), out + 1);
    EXPECT_EQ(updates->enemyCount(), 1u);
    EXPECT_FALSE(e.EAC->animator->enabled());
    EXPECT_EQ(e.Skin->material, catalogue->DeadEnemyMaterial);
    ASSERT_NE(e.blood(), nullptr);
    EXPECT_TRUE(e.blood()->object().activeSelf());
    // The blood hangs under the game manager's object, not under the enemy, so it is not a child
    // of what gets hidden.
    EXPECT_EQ(e.blood()->object().parent(), &game->object());
    for (auto& body : e.rigidID) {
        EXPECT_FALSE(body->isKinematic);
        EXPECT_TRUE(body->useGravity);
    }

    engine.RunFrame();
    // The capsule mover is checked a frame after the death, when its removal has taken effect.
    EXPECT_EQ(e.object().GetComponent<engine::CapsuleMover>(), nullptr);
    RunFor(1.0);
    EXPECT_GT(glm::length(e.rigidID[0]->transform().position() - hipsBefore), 1.0f)
        << "the ragdoll was pushed";
    // About 2.8 seconds have passed here and 3.1 after the next wait, which brackets the
    // three-second hide delay.
    RunFor(1.8);
    EXPECT_TRUE(e.object().activeSelf());
    RunFor(0.3);
    EXPECT_FALSE(e.object().activeSelf());
    EXPECT_EQ(level->getcurrentkillcount(), 1);
}

TEST_F(EnemyDeathTest, WeaponContactsKillAndOtherContactsDoNot) {
    const std::pair<const char*, bool> cases[] = {{"Ground", false},   {"Untagged", false}, {"Enemy", false},
                                                  {"KillerObj", true}, {"Sword", true},     {"Nuke", true},
                                                  {"Arrow", true}};
    int x = 0;
    // Enemies stand 5 units apart, so a ragdoll from one case is kept at a distance from the next
    // enemy.
    for (auto [tag, kills] : cases) {
        game::EnemyUnarmored& e = Spawn(Kind::EnemyUnarmored, {float(x += 5), 0, 20});
        engine.RunFrame();
        auto& weapon = engine.CreateObject("Weapon");
        weapon.tag = tag;
        // The hit goes to a limb's damage component, which has to pass it on to the enemy that
        // owns the limb.
        auto* limb = e.rigidID[1]->object().GetComponent<game::EnemyDamage>();
        ASSERT_NE(limb, nullptr);
        limb->Hit(weapon);
        EXPECT_EQ(e.dead, kills) << tag;
    }
    // One kill each for KillerObj, Sword, Nuke and Arrow.
    EXPECT_EQ(level->getcurrentkillcount(), 4);
}

TEST_F(EnemyDeathTest, AnArrowKillsAGiantAndSticksInItHidden) {
    game::EnemyUnarmored& giant = Spawn(Kind::EnemyGaintUnarmored, {0, 0, 10});
    engine.RunFrame();
    // Set after the first frame, because that frame draws the speed and would overwrite it.
    giant.enemyspeed = 0;
    engine::Object& arrowTemplate = content.Template("weapons/arrow");
    auto launch = [&](glm::vec3 from) -> game::ArrowInfo& {
        engine::Object& arrow = engine.Instantiate(arrowTemplate, from, glm::quat(1, 0, 0, 0));
        auto* body = arrow.GetComponent<engine::RigidBody>();
        // The body has to leave kinematic mode before it is given a velocity, so that physics
        // carries the arrow.
        body->isKinematic = false;
        body->SetVelocity({0, 0, 20});
        return *arrow.GetComponent<game::ArrowInfo>();
    };
    // The arrow starts 4 units short of the giant at 20 units a second, so 0.3 seconds of flight,
    // 6 units, is enough to reach it.
    game::ArrowInfo& first = launch({0, 2.6f, 6});
    RunFor(0.3);
    ASSERT_TRUE(giant.dead);
    EXPECT_EQ(level->getcurrentkillcount(), 1);
    EXPECT_EQ(first.transform().parent(), &giant.transform());
    EXPECT_EQ(first.transform().localPosition, glm::vec3(0.0f));
    EXPECT_FALSE(first.Mesh_->enabled());

    // A dead giant neither takes a further arrow nor counts as another kill.
    game::ArrowInfo& second = launch({0.3f, 2.6f, 6});
    RunFor(0.3);
    EXPECT_NE(second.transform().parent(), &giant.transform());
    EXPECT_EQ(level->getcurrentkillcount(), 1);
}

TEST_F(EnemyDeathTest, AGiantStruckWithBothArrowAndIgnoreFlagsDiesAtTheSeventhHit) {
    game::EnemyUnarmored& giant = Spawn(Kind::EnemyGaintUnarmored);
    engine.RunFrame();
    // With both flags set a giant absorbs six hits; the counter lives in the giant, so these calls
    // must go to the same one.
    for (int i = 0; i < 6; ++i) giant.EnemyDeath(false, true, true);
    EXPECT_FALSE(giant.dead);
    giant.EnemyDeath(false, true, true);
    EXPECT_TRUE(giant.dead);
}

TEST_F(EnemyDeathTest, ResetMeRevivesADeadEnemyWithANewMover) {
    game::EnemyUnarmored& e = Spawn(Kind::EnemyUnarmored);
    e.ResetMe();  // before its first frame: nothing
    EXPECT_EQ(e.object().name, "EnemyUnarmored");
    engine.RunFrame();
    // Read before the death, which swaps in the dead material, so that the revival can be compared
    // with it.
    const auto original = e.Skin->material;
    e.EnemyDeath(false, false, false);
    // Lets the old mover go first, so the one found after ResetMe is new.
    engine.RunFrame();
    e.ResetMe();
    EXPECT_FALSE(e.dead);
    EXPECT_EQ(e.object().tag, "Enemy");
    EXPECT_EQ(e.object().name, "Reborn");
    EXPECT_EQ(e.Skin->material, original);
    ASSERT_TRUE(e.CC);
    EXPECT_FLOAT_EQ(e.CC->radius, 0.35f);
    EXPECT_TRUE(e.EAC->animator->enabled());
    for (auto& body : e.rigidID) EXPECT_TRUE(body->isKinematic);
    // Longer than the three-second hide delay, so a timer left over from the death would show.
    RunFor(3.5);
    EXPECT_TRUE(e.object().activeSelf()) << "the death's hide timer no longer applies";
}

}  // namespace
