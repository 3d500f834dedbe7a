/*
 * Checks the player's health, the volume that takes enemy hits, and the launching of weapons. The
 * health and hit tests use the authored scene, where a hit lowers health, updates the bar and, at
 * zero, ends play on the next frame. The launch tests build a bare player instead and leave out
 * the sword manager on purpose. Launch() only marks a launch as pending; a later frame carries it
 * out with the weapon selected by then, so those tests must run frames before looking at the
 * result.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "game/player/lauch_point.h"
#include "game/player/player_health_trigger.h"
#include "game/weapons/arrow_info.h"
#include "game/weapons/arrows_manager.h"
#include "player_fixture.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace {

using game::GameManager;
using game::PlayerController;
using game::Weapon;
using player_test::PlayerFixture;

// The player of the authored scene with its health bar on the scene's interface.
class PlayerSceneTest : public testing_support::GameplaySceneFixture {
  protected:
    void SetUp() override {
        // Has to come first: the lookups below search the opened scene, and the player's health
        // and bar are set up in this frame.
        OpenGameplay();  // the player's first frame
        gameManager = &Game();
        ui = &Only<game::UIManager>();
        player = Only<game::PlayerManager>().CurrentPlayer.Get();
        ASSERT_NE(player, nullptr);
    }
    game::GameManager* gameManager = nullptr;
    game::UIManager* ui = nullptr;
    game::PlayerController* player = nullptr;
};

class PlayerHealthTest : public PlayerSceneTest {
  protected:
    engine::Object& Background() { return ui->GamePlayProgressBarBackGroundImage->object(); }
    engine::Object& Tint() { return ui->GamePlayPlayerHealthDamageShowImage->object(); }
    float Fill() { return ui->GamePlayPlayerHealthBar->fillAmount; }
    // Hits once; true when the damage flash started.
    bool HitFlashed(int value) {
        // Hidden first, so that finding it active afterwards can only come from this hit and not
        // from an earlier flash.
        Tint().SetActive(false);
        player->HitByEnemyWeapon(value);
        return Tint().activeSelf();
    }
};

TEST_F(PlayerHealthTest, FirstFrameFillsTheBarFlashesOnceAndHidesTheBackground) {
    EXPECT_EQ(player->health(), 20);
    EXPECT_FLOAT_EQ(Fill(), 1.0f);
    EXPECT_TRUE(Tint().activeSelf());
    EXPECT_FALSE(Background().activeSelf());
    engine.RunFrame();
    // Filling the bar and flashing at the start must not be taken for a hit that ends the game.
    EXPECT_EQ(gameManager->gamestate, GameManager::GameState::MainMenu);
}

TEST_F(PlayerHealthTest, EachHitShowsTheBackgroundLowersTheBarAndFlashesWhileAlive) {
    for (int hit = 1; hit <= 19; ++hit) {
        SCOPED_TRACE(hit);
        // The background is hidden again before each hit, so every single hit has to show it.
        Background().SetActive(false);
        EXPECT_TRUE(HitFlashed(1));
        EXPECT_EQ(player->health(), 20 - hit);
        EXPECT_TRUE(Background().activeSelf());
        // Full health is 20, so the fill is what remains over 20: after five hits, 15 / 20 = 0.75.
        EXPECT_NEAR(Fill(), (20.0f - static_cast<float>(hit)) / 20.0f, 1e-6f);
        if (hit == 5) {
            EXPECT_FLOAT_EQ(Fill(), 0.75f);
        }
    }
    // Leaves time for any delayed ending to fire; with 1 health left there must be none.
    RunFor(0.5);
    EXPECT_EQ(gameManager->gamestate, GameManager::GameState::MainMenu);
}

TEST_F(PlayerHealthTest, TheTwentiethHitEndsThePlayOnTheNextFrameWithoutAFlash) {
    // Leaves health at 1, so the next hit is exactly the fatal one.
    for (int hit = 1; hit <= 19; ++hit) player->HitByEnemyWeapon(1);
    // The scene opens in the menu, so play is set here to make the change to GameOver visible.
    gameManager->gamestate = GameManager::GameState::GamePlay;
    EXPECT_FALSE(HitFlashed(1));
    EXPECT_EQ(player->health(), 0);
    EXPECT_FLOAT_EQ(Fill(), 0.0f);
    EXPECT_EQ(gameManager->gamestate, GameManager::GameState::GamePlay);  // no delay, but a frame later
    engine.RunFrame();
    EXPECT_EQ(gameManager->gamestate, GameManager::GameState::GameOver);
}

TEST_F(PlayerHealthTest, HitsPastZeroHoldHealthAtZeroAndNeverFlash) {
    // 25 from 20 would be -5; health stops at 0, and so does the bar.
    EXPECT_FALSE(HitFlashed(25));
    EXPECT_EQ(player->health(), 0);
    EXPECT_FLOAT_EQ(Fill(), 0.0f);
    engine.RunFrame();
    EXPECT_EQ(gameManager->gamestate, GameManager::GameState::GameOver);
    // A projectile still in flight hits the dead player: health stays 0, the game stays over.
    EXPECT_FALSE(HitFlashed(1));
    EXPECT_EQ(player->health(), 0);
    engine.RunFrame();
    EXPECT_EQ(gameManager->gamestate, GameManager::GameState::GameOver);
}

TEST_F(PlayerHealthTest, WithoutAHealthBarThePlayStillEndsAtZero) {
    engine.Destroy(*ui);
    // The destroyed interface is gone only after a frame, and from then on ui must not be used.
    engine.RunFrame();
    ASSERT_EQ(game::UIManager::instance, nullptr);
    // Read after the interface is removed, so that only failures caused by the hits are counted.
    const uint64_t failures = engine.failureCount();
    for (int hit = 1; hit <= 20; ++hit) player->HitByEnemyWeapon(1);
    EXPECT_EQ(player->health(), 0);
    engine.RunFrame();
    EXPECT_EQ(gameManager->gamestate, GameManager::GameState::GameOver);
    EXPECT_EQ(engine.failureCount(), failures);
}

class PlayerHitVolumeTest : public PlayerSceneTest {
  protected:
    void SetUp() override {
        PlayerSceneTest::SetUp();
        // The player's own hit volume, so a hit reported to it reaches the same player whose
        // health is checked.
        volume = player->PlayerHealth.Get();
        ASSERT_NE(volume, nullptr);
    }
    engine::Collider& Projectile(const char* tag) {
        engine::Object& o = engine.CreateObject(tag);
        o.tag = tag;
        return o.AddComponent<engine::SphereCollider>();
    }
    game::PlayerHealthTrigger* volume = nullptr;
};

TEST_F(PlayerHitVolumeTest, OnlyEnemyProjectilesCountAndArePutAwayAQuarterSecondLater) {
    struct Case {
        const char* tag;
        bool counts;
    };
    const Case cases[] = {{"EnemyArrow", true}, {"Enemy", false}, {"Arrow", false}, {"Untagged", false}};
    // Health and vibrations carry over between cases: the first takes health to 19 and adds one
    // vibration, and the other three must leave both as they are.
    int health = 20;
    std::vector<int> vibrations;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        engine::Collider& projectile = Projectile(c.tag);
        volume->TriggerEnter(projectile);
        if (c.counts) {
            health -= 1;
            // This 20 is the recorded vibration value and has nothing to do with the 20 health.
            vibrations.push_back(20);
        }
        EXPECT_EQ(player->health(), health);
        EXPECT_EQ(Vibrations(), vibrations);
        // The two waits sit on either side of the quarter second: still active after 0.2, put away
        // by 0.27. Objects that do not count must stay active through both.
        RunFor(0.2);
        EXPECT_TRUE(projectile.object().activeSelf());
        RunFor(0.07);
        EXPECT_EQ(projectile.object().activeSelf(), !c.counts);
    }
}

TEST_F(PlayerHitVolumeTest, AProjectileGoneBeforeItIsPutAwayIsNotAFailure) {
    engine::Collider& projectile = Projectile("EnemyArrow");
    volume->TriggerEnter(projectile);
    // Destroyed while its putting away is still pending, so the delayed step comes due with its
    // target gone. The hit itself has already counted.
    engine.Destroy(projectile.object());
    const uint64_t failures = engine.failureCount();
    RunFor(0.3);
    EXPECT_EQ(engine.failureCount(), failures);
    EXPECT_EQ(player->health(), 19);
}

// The player alone, with a launch point of its own and without a sword manager, so that every
// launch of the sword shows as one failure.
class PlayerLaunchTest : public PlayerFixture {
  protected:
    void SetUp() override {
        MakeGameManager();
        MakeInterface();
        MakePlayer();
        // The launch point is read only for its launch points here, so it stays out of the scene.
        origin = &engine.CreateObject("Point0");
        // An unusual position away from the origin, so an arrow found there must have come from
        // this point.
        origin->transform().SetPosition({1.0f, 2.0f, 3.0f});
        launchPoint = &launchPointHolder.AddComponent<game::LauchPoint>();
        launchPoint->launchPoints.emplace_back(origin);
        player->LaunchPoint_.Reset(launchPoint);
    }
    // Called only by tests that launch arrows. The manager's object sleeps until its prefab is
    // set, because waking needs it to make the arrows.
    game::ArrowsManager& MakeArrows() {
        arrowTemplate.AddComponent<game::ArrowInfo>();
        engine::Object& o = engine.CreateObject("Arrows");
        o.SetActive(false);
        auto& arrows = o.AddComponent<game::ArrowsManager>();
        arrows.ArrowPrefab.Reset(arrowTemplate.GetComponent<game::ArrowInfo>());
        o.SetActive(true);
        return arrows;
    }

    engine::Object launchPointHolder{"LaunchPoint"};
    engine::Object arrowTemplate{"Arrow"};
    engine::Object* origin = nullptr;
    game::LauchPoint* launchPoint = nullptr;
};

TEST_F(PlayerLaunchTest, TheArrowStreamStartsOneFrameLaterFromThePlayersLaunchPoint) {
    game::ArrowsManager& arrows = MakeArrows();
    player->SelectedWeapon = Weapon::Arrow;
    player->Launch();
    // Launch() itself fires nothing; the index moves only once frames have run.
    EXPECT_EQ(arrows.nextArrowIndex(), 0);
    engine.RunFrame();  // the player hands over; the stream begins a frame later
    engine.RunFrame();
    ASSERT_EQ(arrows.nextArrowIndex(), 1);
    // Compared exactly, since the arrow has been placed but not yet moved when the second frame
    // ends.
    EXPECT_EQ(arrows.Arrows[0]->transform().position(), origin->transform().position());
}

TEST_F(PlayerLaunchTest, TwoLaunchesInOneFrameMakeOneLaunch) {
    // With no sword manager each launch that comes due fails once, so failures count launches.
    player->SelectedWeapon = Weapon::Sword;
    const uint64_t failures = engine.failureCount();
    player->Launch();
    player->Launch();
    // Several frames, so a second launch left in a queue would come due and add its own failure.
    RunFor(0.1);
    EXPECT_EQ(engine.failureCount(), failures + 1);
    EXPECT_FALSE(player->launchPending());
}

TEST_F(PlayerLaunchTest, TheWeaponSelectedWhenTheLaunchComesDueIsUsed) {
    game::ArrowsManager& arrows = MakeArrows();
    const uint64_t failures = engine.failureCount();
    player->SelectedWeapon = Weapon::Sword;
    player->Launch();
    // Changed before any frame runs. Had the weapon been fixed at Launch(), the missing sword
    // manager would add a failure and no arrow would leave.
    player->SetWeapon(Weapon::Arrow);
    engine.RunFrame();
    engine.RunFrame();
    EXPECT_EQ(arrows.nextArrowIndex(), 1);
    EXPECT_EQ(engine.failureCount(), failures);

    player->Launch();
    player->SelectedWeapon = Weapon::Sword;
    // One frame is enough here, because the missing sword manager shows at the hand-over itself,
    // without the extra frame the arrow stream takes.
    engine.RunFrame();
    EXPECT_EQ(engine.failureCount(), failures + 1);  // the sword was asked for, and it is missing
}

}  // namespace
