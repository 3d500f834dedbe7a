#pragma once
// The game as the program starts it headless, for the benchmarks that measure a real run: the
// authored content, an in-memory store, the recording SDK layers, a seed and, when asked, the
// autoplay driver. One game lives at a time: the game keeps one manager per process.
#include <memory>
#include <optional>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/sdk/platform.h"
#include "engine/store/memory_store.h"
#include "frontend/autoplay_driver.h"
#include "game/flow/game_keys.h"
#include "game/flow/game_manager.h"
#include "game/levels/level_manager.h"

namespace bench_support {

struct HeadlessGameOptions {
    uint64_t seed = 7;
    bool autoplay = true;
    // Every weapon unlocked and in the loadout, as `store set` would leave the save.
    bool fullLoadout = false;
    // A position of the level list (0 is the first), as --level N - 1; else the save's next one.
    std::optional<int> level;
};

class HeadlessGame {
  public:
    explicit HeadlessGame(const HeadlessGameOptions& options = {})
        : engine(engine::EngineOptions{options.seed}) {
        if (options.fullLoadout) {
            {
                // The first-run keys first, so the game's first start keeps the loadout.
                engine::Engine first;
                first.SetStore(&store);
                first.CreateObject("GameKeys").AddComponent<game::GameKeys>();
            }
            store.SetInt("WeaponLockStatus2", 1);
            store.SetInt("WeaponLockStatus3", 1);
            store.SetString("CurrentSelectedWeapons", R"({"Weapons":[0,1,2,3]})");
        }
        engine.SetStore(&store);
        engine.SetContent(&content);
        content.ApplyProject(engine.layers());
        engine::InstallPlatform(engine::MakeRecordingPlatform(recorder), engine.services());
        if (options.level)
            engine.services().Set(std::make_shared<game::LevelChoice>(game::LevelChoice{*options.level}));
        if (options.autoplay) {
            driver = std::make_unique<frontend::AutoplayDriver>(engine);
            engine.input().SetDriver(driver.get());
        }
    }
    ~HeadlessGame() { engine.input().SetDriver(nullptr); }
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // Opens the program's first scene, as a start does.
    void Start() { engine.LoadScene(content.firstScene()); }
    // Runs frames until `seconds` of play have passed since play began; false when play has not
    // begun within `limit` seconds of game time.
    bool PlayFor(double seconds, double limit = 120.0) {
        double playedSince = -1.0;
        while (engine.time().now < limit) {
            engine.RunFrame();
            const game::GameManager* gm = game::GameManager::instance;
            if (gm && gm->IsGamePlayState() && playedSince < 0.0) playedSince = engine.time().now;
            if (playedSince >= 0.0 && engine.time().now - playedSince >= seconds) return true;
        }
        return false;
    }
    void RunUntilFrame(uint64_t frame) {
        while (engine.time().frame < frame) engine.RunFrame();
    }

    engine::MemoryStore store;
    engine::ContentLibrary content{BARRAGE_CONTENT_DIR};
    engine::Engine engine;
    std::shared_ptr<engine::CallRecorder> recorder;
    std::unique_ptr<frontend::AutoplayDriver> driver;
};

}  // namespace bench_support
