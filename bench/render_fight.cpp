// Milliseconds per offscreen frame of a real fight at 1280x720: the harbour level with the full
// loadout, played by the autoplay driver until the arrow pool is in use and reinforcements are
// in, software-rendered through EGL when there is no GPU.
#include <benchmark/benchmark.h>

#include <memory>

#include "frontend/desktop.h"
#include "game/enemies/enemy_controller.h"
#include "game/weapons/weapon_info.h"
#include "headless_game.h"

namespace {

void BM_RenderFight(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    auto renderer = frontend::OffscreenRenderer::Create(width, height);
    if (!renderer) {
        state.SkipWithError(
            "no EGL device for offscreen rendering (install libegl-mesa0 and libgl1-mesa-dri)");
        return;
    }
    bench_support::HeadlessGame game({.fullLoadout = true, .level = 2});
    engine::Engine& engine = game.engine;
    game.Start();
    // Into the fight: four seconds of play is its height, with arrows, grenades and reinforcements
    // all out (by twelve the level is won).
    if (!game.PlayFor(4.0)) {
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
}
BENCHMARK(BM_RenderFight)->Args({1280, 720})->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
