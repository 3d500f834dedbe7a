// The authored game as the program runs it: the first scene, the gameplay scene with its managers,
// and Retry and Next through "LoadingScene" with the pooled managers kept across the reloads.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/media/animator.h"
#include "engine/media/audio_device.h"
#include "engine/media/audio_source.h"
#include "game/analytics/custom_analtyics.h"
#include "game/enemies/enemy_animator_controller.h"
#include "game/enemies/enemy_controller.h"
#include "game/flow/dont_destroy_on_load_manager.h"
#include "game/flow/player_manager.h"
#include "game/flow/update_manager.h"
#include "game/interface/game_currency_handler.h"
#include "game/interface/sounds_manager.h"
#include "game/interface/ui_manager.h"
#include "game/levels/enemy_manager.h"
#include "game/player/game_over_trigger.h"
#include "game/player/player_controller.h"
#include "game/weapons/arrow_info.h"
#include "game/weapons/arrows_manager.h"
#include "game/weapons/sword_info.h"
#include "game/weapons/sword_manager.h"
#include "game/weapons/swtich_weapon_manager.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace {

// Adds two kinds of check to the shared scene fixture: that a singleton pointer names the live
// component, and that pools outlast a reload. Pools are compared by address, so a rebuilt pool
// with equal contents would still fail.
class GameplaySceneTest : public testing_support::GameplaySceneFixture {
  protected:
    // The singleton registered by the scene is its one live component of the type.
    template <class T>
    void ExpectSingleton(T* instance, const char* name) {
        // The name goes into the failure message, which would not otherwise say which singleton
        // was wrong.
        SCOPED_TRACE(name);
        // The lookup gives a reference, so a null instance fails here as well as one pointing at a
        // leftover copy.
        EXPECT_EQ(instance, &Only<T>());
    }

    // The pooled managers and what they pooled, to compare across reloads.
    struct Pools {
        // Plain addresses that own nothing. After a reload, compare them with the live pool before
        // following them, because a rebuilt pool would leave them dangling.
        game::ArrowsManager* arrows = nullptr;
        game::SwordManager* sword = nullptr;
        std::vector<game::ArrowInfo*> arrowPool;
        game::SwordInfo* swordPiece = nullptr;
    };
    Pools CurrentPools() {
        Pools p;
        p.arrows = &Only<game::ArrowsManager>();
        p.sword = &Only<game::SwordManager>();
        // Copied in pool order, so comparing two snapshots also checks that the order was kept.
        for (const auto& a : p.arrows->Arrows) p.arrowPool.push_back(a.Get());
        p.swordPiece = &Only<game::SwordInfo>();
        return p;
    }
    // After a reload: the same managers with the same pool, their copies in the new scene gone.
    void ExpectPoolsKept(const Pools& before) {
        const Pools now = CurrentPools();
        EXPECT_EQ(now.arrows, before.arrows);
        EXPECT_EQ(game::ArrowsManager::instance, before.arrows);
        EXPECT_EQ(now.sword, before.sword);
        EXPECT_EQ(game::SwordManager::instance, before.sword);
        EXPECT_EQ(now.arrowPool, before.arrowPool);
        EXPECT_EQ(now.swordPiece, before.swordPiece);
        // Resting arrows are counted too. A second pool made by the reloaded scene's own manager
        // would raise the number above the pool size.
        EXPECT_EQ(engine.FindAll<game::ArrowInfo>().size(),
                  static_cast<size_t>(game::ArrowsManager::kPoolSize));
        EXPECT_TRUE(engine.IsSurvivor(now.arrows->object()));
        // The reloaded scene's own persistent root stays an ordinary object, emptied of managers.
        std::vector<game::DontDestoryOnLoadManager*> roots = engine.FindAll<game::DontDestoryOnLoadManager>();
        // One root is the survivor, the other belongs to the scene just loaded. This holds after
        // several reloads too, as each scene takes its own copy with it. A failed assertion here
        // leaves only this helper, not the calling test.
        ASSERT_EQ(roots.size(), 2u);
        // The copy is found by not being a survivor, so the order in which the roots are listed
        // does not matter.
        const auto copy = std::find_if(roots.begin(), roots.end(),
                                       [&](auto* r) { return !engine.IsSurvivor(r->object()); });
        ASSERT_NE(copy, roots.end());
        EXPECT_EQ((*copy)->object().GetComponentsInChildren<game::ArrowsManager>(true).size(), 0u);
        EXPECT_EQ((*copy)->object().GetComponentsInChildren<game::SwordManager>(true).size(), 0u);
    }
};

TEST_F(GameplaySceneTest, TheAuthoredGameWiresEveryManagerOnce) {
    StartGame();
    ExpectSingleton(game::GameKeys::instance, "GameKeys");
    ExpectSingleton(game::UpdateManager::instance(), "UpdateManager");
    ExpectSingleton(game::CustomAnaltyics::instance, "CustomAnaltyics");
    ExpectSingleton(game::UIManager::instance, "UIManager");
    ExpectSingleton(game::GameCurrencyHandler::instance, "GameCurrencyHandler");
    ExpectSingleton(game::GameManager::instance, "GameManager");
    ExpectSingleton(game::SwtichWeaponManager::instance, "SwtichWeaponManager");
    ExpectSingleton(game::EnemyManager::instance, "EnemyManager");
    ExpectSingleton(game::LevelManager::instance, "LevelManager");
    ExpectSingleton(game::PlayerManager::instance, "PlayerManager");
    ExpectSingleton(game::SoundsManager::instance, "SoundsManager");
    ExpectSingleton(game::ArrowsManager::instance, "ArrowsManager");
    ExpectSingleton(game::SwordManager::instance, "SwordManager");
    // The result is dropped; the lookup itself checks that the scene has this component.
    Only<game::GameOverTrigger>();

    // The references the managers act through.
    game::GameManager& gm = Game();
    EXPECT_TRUE(gm.camera_);
    EXPECT_EQ(gm.SWM.Get(), game::SwtichWeaponManager::instance);
    game::SwtichWeaponManager& swm = Only<game::SwtichWeaponManager>();
    EXPECT_TRUE(swm.timerText);
    EXPECT_TRUE(swm.AS) << "the weapon switch sound needs a source";
    std::vector<game::Weapon::Weapon_> timed;
    for (const auto& w : swm.weapon) timed.push_back(w.weapon);
    // Sorted because the authored order is of no interest. The expected list is therefore in
    // ascending enum order, with Arrow, which is 0, first.
    std::sort(timed.begin(), timed.end());
    EXPECT_EQ(timed, (std::vector<game::Weapon::Weapon_>{game::Weapon::Arrow, game::Weapon::Sword,
                                                         game::Weapon::Nuke, game::Weapon::Grenade}));
    game::PlayerController* player = Only<game::PlayerManager>().CurrentPlayer.Get();
    ASSERT_NE(player, nullptr);
    // The player manager must refer to the player in the scene, not to some other copy.
    EXPECT_EQ(player, &Only<game::PlayerController>());
    EXPECT_TRUE(player->LaunchPoint_);
    EXPECT_TRUE(player->PlayerHealth);
    game::EnemyManager& catalogue = Only<game::EnemyManager>();
    EXPECT_NE(catalogue.DeadEnemyMaterial, nullptr);
    EXPECT_FALSE(catalogue.EnemyUnarmoredPrefab.Prefabs.empty());
    EXPECT_FALSE(catalogue.EnemyGaintUnarmoredPrefab.Prefabs.empty());
    game::LevelManager& levels = Only<game::LevelManager>();
    EXPECT_EQ(levels.Levels.size(), 8u);
    ASSERT_TRUE(levels.CurrentLevel);
    // A new store reads as level 1, so the live level must carry the name of the first level
    // template.
    EXPECT_EQ(levels.CurrentLevel->LevelName,
              content.Template("levels/level_1").GetComponent<game::LevelInfo>()->LevelName);
    EXPECT_NE(levels.CurrentLevel->object().scene(), nullptr) << "the level is a live copy";

    // The pooled managers sit under the persistent root, which survives from this first load on.
    game::ArrowsManager& arrows = Only<game::ArrowsManager>();
    // Being under the persistent root is what carries a manager over a reload; anywhere else it
    // would go with its scene.
    EXPECT_EQ(&arrows.object().root(), &Only<game::DontDestoryOnLoadManager>().object());
    EXPECT_EQ(&Only<game::SwordManager>().object().root(), &Only<game::DontDestoryOnLoadManager>().object());
    EXPECT_EQ(arrows.Arrows.size(), static_cast<size_t>(game::ArrowsManager::kPoolSize));
    EXPECT_TRUE(engine.IsSurvivor(arrows.object()));

    // The level's wave walks in the main menu, and nothing fails on the way.
    EXPECT_FALSE(Enemies().empty());
    EXPECT_EQ(Game().gamestate, State::MainMenu);
    // Failures are gathered in a count, so it is read only after the wave has walked for two
    // seconds.
    RunFor(2.0);
    EXPECT_EQ(engine.failureCount(), 0u);
}

TEST_F(GameplaySceneTest, TheLevelsWaveWalksInTheMainMenuWithTheWalkClip) {
    StartGame();
    RunFor(1.0);
    // With no enemies the loop below would pass without checking anything.
    ASSERT_FALSE(Enemies().empty());
    for (game::EnemyController* e : Enemies()) {
        ASSERT_TRUE(e->EAC);
        const engine::AnimationState* state = e->EAC->animator->currentState();
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->name, "Walk") << e->object().name;
    }
}

TEST_F(GameplaySceneTest, EveryTemplateOfTheContentFolderComesAliveWithoutAFailure) {
    StartGame();
    for (const std::string& id : content.TemplateIds()) {
        SCOPED_TRACE(id);
        // Taken anew for each template, so a failure is charged to the template that caused it and
        // not to those that follow.
        const uint64_t failures = engine.failureCount();
        // The copy stands 30 units along z without rotation; glm::quat takes w first, so 1, 0, 0,
        // 0 is the identity.
        engine::Object& copy = engine.Instantiate(content.Template(id), {0, 0, 30}, glm::quat(1, 0, 0, 0));
        RunFrames(2);
        EXPECT_EQ(engine.failureCount(), failures);
        engine.Destroy(copy);
        // One more frame lets the destruction finish before the next template is made, so that two
        // copies do not meet.
        engine.RunFrame();
    }
}

TEST_F(GameplaySceneTest, TheSwitchSoundPlaysOnTheManagersOwnSourceWhenPlayStarts) {
    StartGame();
    game::SwtichWeaponManager& swm = Only<game::SwtichWeaponManager>();
    ASSERT_TRUE(swm.AS);
    // Silence before the start shows that the sound heard later comes from starting play.
    EXPECT_FALSE(swm.AS->isPlaying());
    TapToStart();
    ASSERT_TRUE(RunUntil([&] { return swm.AS->isPlaying(); }, 0.5));
    EXPECT_EQ(swm.AS->clip, game::SoundsManager::instance->WeaponSwitchSound);
    // Asks the device, by the id of this source, what it is playing. That shows the sound got past
    // the component and onto the right source. The cast throws if the engine runs with another
    // kind of device.
    const auto* voice =
        dynamic_cast<engine::NullAudioDevice&>(engine::AudioDeviceOf(engine)).Current(swm.AS->id());
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->clip, game::SoundsManager::instance->WeaponSwitchSound);
}

TEST_F(GameplaySceneTest, RetryDuringPlayReplaysTheLevelWithThePoolsOfTheFirstLoad) {
    StartGame();
    // Taken before play, to be compared with the pools after the reload.
    const Pools first = CurrentPools();
    TapToStart();
    RunFor(1.0);  // arrows in flight
    const auto flying = std::count_if(first.arrowPool.begin(), first.arrowPool.end(),
                                      [](game::ArrowInfo* a) { return a->object().activeSelf(); });
    // At least one arrow must be in flight, or the later check that every arrow was put back would
    // hold without any work done.
    ASSERT_GT(flying, 0);
    // Still 0 before the retry, so the 1 read after the reload comes from the retry.
    EXPECT_EQ(store.GetInt("DontDestroyCheck"), 0);

    PressKeys("R");
    EXPECT_EQ(engine.scene().name(), "Gameplay") << "the reload comes at the next frame";
    WaitForGameplay();
    EXPECT_EQ(store.GetInt("DontDestroyCheck"), 1);
    ExpectPoolsKept(first);
    for (game::ArrowInfo* a : first.arrowPool) {
        ASSERT_FALSE(a->object().activeSelf()) << "every arrow was put back";
        // An arrow in flight must return to its manager as well as go inactive, because outside it
        // the arrow would not be under the root that survives.
        ASSERT_EQ(a->object().parent(), &first.arrows->object());
    }
    EXPECT_EQ(Game().gamestate, State::MainMenu);
    EXPECT_EQ(Keys().GetLevelNumber(), 1);
    EXPECT_EQ(Keys().GetLevelNumberIndex(), 1);
    EXPECT_EQ(Keys().GetLevelRepeatRate(), 0) << "a retry during play is no game over";

    // The next play fires from the kept pool.
    TapToStart();
    // A second of play is enough for arrows to leave. They are looked for in the first snapshot,
    // so arrows from a new pool would not count.
    RunFor(1.0);
    EXPECT_TRUE(std::any_of(first.arrowPool.begin(), first.arrowPool.end(),
                            [](game::ArrowInfo* a) { return a->object().activeSelf(); }));
    EXPECT_EQ(engine.failureCount(), 0u);
}

TEST_F(GameplaySceneTest, TheRetryButtonAfterAGameOverReplaysTheLevelAndCountsTheAttempt) {
    StartGame();
    const Pools first = CurrentPools();
    // The number of surviving roots after the first load. A persistent root kept twice would raise
    // it at the comparison after the second reload.
    const size_t survivors = engine.survivors().roots().size();
    TapToStart();
    Game().GameOver(0);
    // The game over takes effect in a later frame, and only then are its state and count there to
    // read.
    RunFrames(2);
    ASSERT_EQ(Game().gamestate, State::GameOver);
    EXPECT_EQ(Keys().GetLevelRepeatRate(), 1);
    ASSERT_TRUE(PressButton("Canvas/GameOver/Retry"));
    WaitForGameplay();
    ExpectPoolsKept(first);

    // Again, to see that nothing piles up over several reloads.
    TapToStart();
    Game().GameOver(0);
    RunFrames(2);
    ASSERT_TRUE(PressButton("Canvas/GameOver/Retry"));
    WaitForGameplay();
    ExpectPoolsKept(first);
    EXPECT_EQ(engine.survivors().roots().size(), survivors);
    EXPECT_EQ(Keys().GetLevelNumber(), 1);
    // The attempts are kept in the store, not in the scene, so two game overs add up to 2 across
    // the reloads.
    EXPECT_EQ(Keys().GetLevelRepeatRate(), 2);
    TapToStart();
    EXPECT_EQ(recorder->Of("publisher").back().call, "LevelStart");
    // The second argument of the start report is the repeat count, here the 2 just read from the
    // store.
    EXPECT_EQ(recorder->Of("publisher").back().args[1], 2) << "the start report carries the attempts";
}

TEST_F(GameplaySceneTest, NextThroughTheButtonAdvancesToTheNextLevelOnce) {
    StartGame();
    const Pools first = CurrentPools();
    TapToStart();
    KillEveryEnemy();
    ASSERT_TRUE(RunUntil([&] { return Game().IsLevelCompleteState(); }, 1.0));
    // Read once the level is complete, award included. The same number after the reload shows that
    // nothing was paid twice or lost.
    const int coins = Keys().GetCoins();
    EXPECT_GE(coins, 5);
    ASSERT_TRUE(PressButton("Canvas/LevelComplete/Next"));
    // The button still accepts the second press, so it is the advance behind it that must happen
    // once; two would lead to level 3.
    EXPECT_TRUE(PressButton("Canvas/LevelComplete/Next"));  // pressed twice: one advance
    // Stops a tenth of a second short of the move, so the level number must still be the old one.
    // The wait below covers the rest and the reload.
    RunFor(2.4);
    EXPECT_EQ(Keys().GetLevelNumber(), 1) << "the level moves on after 2.5 s";
    WaitForGameplay();

    EXPECT_EQ(Keys().GetLevelNumber(), 2);
    EXPECT_EQ(Keys().GetLevelNumberIndex(), 2);
    EXPECT_EQ(Keys().GetCoins(), coins);
    // No full pass through the levels has been made, so the order is not yet reshuffled and index
    // 2 gives the second level template.
    EXPECT_EQ(Level().LevelName,
              content.Template("levels/level_2").GetComponent<game::LevelInfo>()->LevelName);
    EXPECT_EQ(Game().gamestate, State::MainMenu);
    // Next must keep the pools just as Retry does.
    ExpectPoolsKept(first);
    EXPECT_EQ(engine.failureCount(), 0u);
}

}  // namespace
