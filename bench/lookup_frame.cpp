// The look-ups a displayed frame makes, in a level with pooled weapons: arrows and grenades, each
// an info component, a body, a mesh filter and a mesh renderer, most of them parked inactive in
// their pools, plus two cameras, a light, render settings, an audio listener and a small UI.
// The argument is the pool size per kind (375 makes 3000 pooled components, 1000 the game's own
// pools). Reports nanoseconds per look-up and microseconds per whole frame.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/media/audio_source.h"
#include "engine/media/camera.h"
#include "engine/media/light.h"
#include "engine/media/renderer.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_input.h"
#include "frontend/frame_scene.h"
#include "frontend/scene_collect.h"

namespace {

constexpr int kActivePerKind = 20;
const glm::vec2 kScreen{1280.0f, 720.0f};

// Stands in for a weapon's info component: it moves its object when in flight.
class PooledInfo : public engine::Component {
  public:
    glm::vec3 velocity{0.0f, 0.0f, 12.0f};
    void Frame() override { transform().localPosition += velocity * engine().time().delta; }
};

struct Level {
    explicit Level(int poolPerKind) {
        engine::Object& camera = engine.CreateObject("Main Camera");
        camera.transform().SetPosition({0, 4, -12});
        camera.AddComponent<engine::Camera>();
        camera.AddComponent<engine::AudioListener>();
        engine::Object& spare = engine.CreateObject("Shop Camera");
        spare.AddComponent<engine::Camera>();
        spare.SetActive(false);
        engine.CreateObject("Sun").AddComponent<engine::DirectionalLight>();
        engine.CreateObject("Settings").AddComponent<engine::RenderSettings>();

        engine::Object& canvas = engine.CreateObject("Canvas");
        canvas.AddComponent<engine::RectTransform>();
        canvas.AddComponent<engine::Canvas>();
        for (const char* name : {"Start", "Next", "Retry", "Shop"}) {
            engine::Object& b = canvas.AddChild(name);
            b.AddComponent<engine::RectTransform>();
            b.AddComponent<engine::Image>();
            b.AddComponent<engine::Button>();
            b.AddChild("Label").AddComponent<engine::Text>().text = name;
            if (std::string(name) != "Start") b.SetActive(false);
        }

        auto mesh = std::make_shared<engine::Mesh>(engine::Mesh::Box({0.06f, 0.06f, 0.8f}));
        for (const char* kind : {"Arrows", "Grenades"}) {
            engine::Object& pool = engine.CreateObject(kind);
            for (int i = 0; i < poolPerKind; ++i) {
                engine::Object& o = pool.AddChild(kind);
                o.transform().localPosition = {0.1f * static_cast<float>(i % 50), 1.0f,
                                               0.1f * static_cast<float>(i / 50)};
                o.AddComponent<PooledInfo>();
                auto& body = o.AddComponent<engine::RigidBody>();
                body.isKinematic = true;
                body.useGravity = false;
                o.AddComponent<engine::MeshFilter>().mesh = mesh;
                o.AddComponent<engine::MeshRenderer>();
                if (i >= kActivePerKind) o.SetActive(false);
            }
        }
        for (int i = 0; i < 3; ++i) engine.RunFrame();
    }
    engine::Engine engine;
};

// One look-up, by the function the frame calls it through.
template <class Lookup>
void RunLookup(benchmark::State& state, Lookup lookup) {
    Level level(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(lookup(level.engine));
}

void BM_MainCamera(benchmark::State& state) {
    RunLookup(state, [](engine::Engine& e) { return engine::Camera::Main(e); });
}
void BM_MainLight(benchmark::State& state) {
    RunLookup(state, [](engine::Engine& e) { return engine::DirectionalLight::Main(e); });
}
void BM_RenderSettings(benchmark::State& state) {
    RunLookup(state, [](engine::Engine& e) { return &engine::RenderSettings::Current(e); });
}
void BM_UiDrawOrder(benchmark::State& state) {
    RunLookup(state, [](engine::Engine& e) { return engine::UiDrawOrder(e).size(); });
}
void BM_FindButton(benchmark::State& state) {
    RunLookup(state, [](engine::Engine& e) { return engine::FindButton(e, "Start"); });
}
void BM_AudioListener(benchmark::State& state) {
    RunLookup(state, [](engine::Engine& e) { return e.FindAll<engine::AudioListener>().empty(); });
}
void BM_MeshRenderers(benchmark::State& state) {
    RunLookup(state, [](engine::Engine& e) { return e.FindAll<engine::MeshRenderer>().size(); });
}

// What the frontend gathers for drawing: camera, light, settings, renderers, UI.
void BM_SceneCollect(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    frontend::SceneCollector collector;
    frontend::FrameScene scene;
    for (auto _ : state) {
        collector.Collect(level.engine, glm::ivec2(kScreen), scene);
        benchmark::DoNotOptimize(scene.meshes.data());
    }
    state.counters["meshes"] = static_cast<double>(scene.meshes.size());
}

// A whole frame as the desktop program runs it: the engine's frame, the frontend's gathering,
// a press test and the audio listener check.
void BM_WholeFrame(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    frontend::SceneCollector collector;
    frontend::FrameScene scene;
    for (auto _ : state) {
        level.engine.RunFrame();
        collector.Collect(level.engine, glm::ivec2(kScreen), scene);
        benchmark::DoNotOptimize(engine::HitTest(level.engine, kScreen * 0.5f, kScreen));
        benchmark::DoNotOptimize(level.engine.FindAll<engine::AudioListener>().empty());
    }
}

// The engine's frame alone.
void BM_RunFrame(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    for (auto _ : state) level.engine.RunFrame();
}

void PoolSizes(benchmark::internal::Benchmark* b) {
    b->Arg(375)->Arg(1000);
}

BENCHMARK(BM_MainCamera)->Apply(PoolSizes)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_MainLight)->Apply(PoolSizes)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_RenderSettings)->Apply(PoolSizes)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_UiDrawOrder)->Apply(PoolSizes)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_FindButton)->Apply(PoolSizes)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_AudioListener)->Apply(PoolSizes)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_MeshRenderers)->Apply(PoolSizes)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_SceneCollect)->Apply(PoolSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunFrame)->Apply(PoolSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeFrame)->Apply(PoolSizes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
