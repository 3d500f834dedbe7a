// Milliseconds per offscreen frame of a real fight at 1280x720: the harbour level with the full
// loadout, played by the autoplay driver until the arrow pool is in use and reinforcements are
// in, software-rendered through EGL when there is no GPU.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/sdk/platform.h"
#include "engine/store/memory_store.h"
#include "frontend/autoplay_driver.h"
#include "frontend/desktop.h"
#include "game/enemies/enemy_controller.h"
#include "game/flow/game_keys.h"
#include "game/flow/game_manager.h"
#include "game/levels/level_manager.h"
#include "game/weapons/weapon_info.h"

namespace {

void BM_RenderFight(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    auto renderer = frontend::OffscreenRenderer::Create(width, height);
    if (!renderer) {
        state.SkipWithError(
            "no EGL device for offscreen rendering (install libegl-mesa0 and libgl1-mesa-dri)");
        return;
    }
    engine::MemoryStore store;
    {
        // The first-run keys, then the full loadout, as `store set` does.
        engine::Engine first;
        first.SetStore(&store);
        first.CreateObject("GameKeys").AddComponent<game::GameKeys>();
    }
    store.SetInt("WeaponLockStatus2", 1);
    store.SetInt("WeaponLockStatus3", 1);
    store.SetString("CurrentSelectedWeapons", R"({"Weapons":[0,1,2,3]})");

    engine::ContentLibrary content(BARRAGE_CONTENT_DIR);
    engine::Engine engine(engine::EngineOptions{7});
    engine.SetStore(&store);
    engine.SetContent(&content);
    content.ApplyProject(engine.layers());
    std::shared_ptr<engine::CallRecorder> recorder;
    engine::InstallPlatform(engine::MakeRecordingPlatform(recorder), engine.services());
    engine.services().Set(std::make_shared<game::LevelChoice>(game::LevelChoice{2}));
    frontend::AutoplayDriver driver(engine);
    engine.input().SetDriver(&driver);
    engine.LoadScene(content.firstScene());

    // Into the fight: play starts about a second after the level loads; twelve seconds later
    // arrows, grenades and reinforcements are all out.
    double playedSince = -1.0;
    while (engine.time().now < 120.0) {
        engine.RunFrame();
        const game::GameManager* gm = game::GameManager::instance;
        if (gm && gm->IsGamePlayState() && playedSince < 0.0) playedSince = engine.time().now;
        if (playedSince >= 0.0 && engine.time().now - playedSince >= 12.0) break;
    }
    if (playedSince < 0.0) {
        state.SkipWithError("play never started");
        return;
    }

    for (auto _ : state) {
        std::vector<uint8_t> pixels = renderer->Render(engine);
        benchmark::DoNotOptimize(pixels.data());
    }
    size_t enemies = 0, projectiles = 0;
    for (const game::EnemyController* e : engine.FindAll<game::EnemyController>())
        enemies += e->object().activeInHierarchy();
    for (const game::WeaponInfo* w : engine.FindAll<game::WeaponInfo>())
        projectiles += w->object().activeInHierarchy();
    state.counters["enemies"] = static_cast<double>(enemies);
    state.counters["projectiles"] = static_cast<double>(projectiles);
    state.counters["instances"] = static_cast<double>(renderer->lastInstances());
    state.counters["draw_calls"] = static_cast<double>(renderer->lastDrawCalls());
    engine.input().SetDriver(nullptr);
}
BENCHMARK(BM_RenderFight)->Args({1280, 720})->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
