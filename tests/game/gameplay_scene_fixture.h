#pragma once
// The authored game, headless: the real content folder (scenes and templates), an in-memory store,
// the recording SDK layers and the fixed frame step with a seed. Tests start the game as the
// program does, through its first scene, or open the gameplay scene at once, then drive it frame
// by frame with the player's own inputs: taps through the touch-input layer and the real buttons.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/input/touch_input.h"
#include "engine/sdk/platform.h"
#include "engine/store/memory_store.h"
#include "engine/ui/button.h"
#include "game/enemies/enemy_controller.h"
#include "game/flow/game_keys.h"
#include "game/flow/game_manager.h"
#include "game/flow/update_manager.h"
#include "game/levels/level_info.h"
#include "game/levels/level_manager.h"

namespace testing_support {

class GameplaySceneFixture : public ::testing::Test {
  protected:
    using State = game::GameManager::GameState;

    explicit GameplaySceneFixture(uint64_t seed = 7) : engine(engine::EngineOptions{seed}) {
        engine.SetStore(&store);
        engine.SetContent(&content);
        content.ApplyProject(engine.layers());
        engine::InstallPlatform(engine::MakeRecordingPlatform(recorder), engine.services());
    }

    // Opens the program's first scene and runs until the gameplay scene has had its first frame.
    void StartGame() {
        engine.LoadScene(content.firstScene());
        engine.RunFrame();
        WaitForGameplay();
    }
    // Opens the gameplay scene directly (the store decides whether this is a first load).
    void OpenGameplay() {
        engine.LoadScene("Gameplay");
        engine.RunFrame();
        ASSERT_TRUE(InGameplay());
    }
    // Runs until a gameplay scene is open that was not open before: the first one, or the next one
    // after Retry or Next, which go through "LoadingScene".
    void WaitForGameplay(double seconds = 10.0) {
        bool left = !InGameplay();
        ASSERT_TRUE(RunUntil(
            [&] {
                left = left || !InGameplay();
                return left && InGameplay();
            },
            seconds))
            << "still in scene '" << engine.scene().name() << "'";
    }
    bool InGameplay() { return engine.scene().name() == "Gameplay" && game::GameManager::instance; }

    void RunFrames(int frames) {
        for (int i = 0; i < frames; ++i) engine.RunFrame();
    }
    void RunFor(double seconds) {
        const double until = engine.time().now + seconds - 1e-9;
        while (engine.time().now < until) engine.RunFrame();
    }
    // Runs frames until `done` holds (checked after each frame) or `seconds` have passed.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        const double until = engine.time().now + seconds;
        while (!done()) {
            if (engine.time().now >= until) return false;
            engine.RunFrame();
        }
        return true;
    }

    // Keys pressed in the next frame, through the touch-input layer.
    void PressKeys(const char* keys) {
        engine.input().Queue(0.0f, 0.0f, keys);
        engine.RunFrame();
    }
    // Taps as a player does until play starts: the start input opens a second after the launch
    // point wakes, and taps before that are ignored.
    void TapToStart() {
        ASSERT_TRUE(RunUntil(
            [&] {
                if (Game().IsGamePlayState()) return true;
                engine.input().Queue(0.0f, 0.0f, "D");
                return false;
            },
            3.0))
            << "the start tap never started play";
    }
    // Replays through the game manager's retry path: a fresh gameplay scene on what the store holds.
    void Retry() {
        Game().RetryBtn();
        WaitForGameplay();
    }
    // Presses the scene's button at `path` (for example "Canvas/GameOver/Retry"); false when it is
    // missing or cannot be pressed now.
    bool PressButton(const std::string& path) {
        engine::Object* o = engine.scene().Find(path);
        auto* button = o ? o->GetComponent<engine::Button>() : nullptr;
        return button && button->Press();
    }

    // The one live component of T; fails the test when there is none or more than one.
    template <class T>
    T& Only() {
        const std::vector<T*> all = engine.FindAll<T>();
        if (all.size() != 1) {
            ADD_FAILURE() << all.size() << " live components of the type, expected one";
            throw std::runtime_error("not exactly one live component");
        }
        return *all.front();
    }
    game::GameManager& Game() { return Only<game::GameManager>(); }
    game::GameKeys& Keys() { return Only<game::GameKeys>(); }
    game::LevelInfo& Level() {
        game::LevelInfo* level = Only<game::LevelManager>().CurrentLevel.Get();
        if (!level) throw std::runtime_error("no current level");
        return *level;
    }
    // The live enemies of the scene, dead or alive.
    std::vector<game::EnemyController*> Enemies() { return engine.FindAll<game::EnemyController>(); }
    // Takes the level's own wave off the field (hidden and no longer stepped), for tests that place
    // their own enemies; the level's counters keep the wave.
    void SetAsideTheLevelsEnemies() {
        game::UpdateManager* updates = game::UpdateManager::instance();
        for (game::EnemyController* e : Enemies()) {
            if (updates) updates->DeregisterSlicedUpdate(e);
            e->object().SetActive(false);
        }
    }
    // Kills every live enemy the one way the game does, as weapons would.
    void KillEveryEnemy() {
        for (game::EnemyController* e : Enemies())
            if (!e->dead) e->EnemyDeath(false, false, false);
    }
    // Every vibration asked for so far, in ms.
    const std::vector<int>& Vibrations() { return engine.services().Find<engine::Vibration>()->requests(); }
    // Names of the recorded publisher calls, in order.
    std::vector<std::string> PublisherCalls() const {
        std::vector<std::string> out;
        for (const auto& r : recorder->Of("publisher")) out.push_back(r.call);
        return out;
    }

    engine::ContentLibrary content{BARRAGE_CONTENT_DIR};
    engine::MemoryStore store;
    std::shared_ptr<engine::CallRecorder> recorder;
    engine::Engine engine;
};

}  // namespace testing_support
