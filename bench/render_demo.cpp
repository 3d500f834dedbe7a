// Milliseconds per offscreen frame of the demonstration scene with 2000 small instanced meshes
// (a pool of arrows' worth), software-rendered through EGL when there is no GPU.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/media/renderer.h"
#include "frontend/desktop.h"

namespace {

void BM_RenderDemo(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    auto renderer = frontend::OffscreenRenderer::Create(width, height);
    if (!renderer) {
        state.SkipWithError(
            "no EGL device for offscreen rendering (install libegl-mesa0 and libgl1-mesa-dri)");
        return;
    }
    engine::ContentLibrary content(BARRAGE_CONTENT_DIR);
    engine::Engine engine;
    engine.SetContent(&content);
    content.ApplyProject(engine.layers());
    engine.LoadScene("Demo");
    engine.RunFrame();

    // 2000 small arrows' worth of shafts in a grid over the ground, sharing one mesh and material.
    auto shaft = std::make_shared<engine::Mesh>(engine::Mesh::Box({0.06f, 0.06f, 0.8f}));
    auto material = engine::MakeMaterial("wood");
    engine::Object& pool = engine.CreateObject("Pool");
    for (int i = 0; i < 2000; ++i) {
        engine::Object& o = pool.AddChild("Arrow");
        o.transform().localPosition = {-12.0f + 0.6f * static_cast<float>(i % 40),
                                       0.3f + 0.05f * static_cast<float>(i % 7),
                                       2.0f + 0.5f * static_cast<float>(i / 40)};
        o.transform().SetLocalEulerAngles({-20.0f, static_cast<float>(i * 37 % 360), 0.0f});
        o.AddComponent<engine::MeshFilter>().mesh = shaft;
        o.AddComponent<engine::MeshRenderer>().material = material;
    }
    for (int i = 0; i < 60; ++i) engine.RunFrame();

    for (auto _ : state) {
        std::vector<uint8_t> pixels = renderer->Render(engine);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["instances"] = static_cast<double>(renderer->lastInstances());
    state.counters["draw_calls"] = static_cast<double>(renderer->lastDrawCalls());
}
BENCHMARK(BM_RenderDemo)->Args({1280, 720})->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
