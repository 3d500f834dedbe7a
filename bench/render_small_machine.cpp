// Frame cost of a real fight at 1280x720 on the software renderer, stage by stage. Meant to run
// on two cores: `taskset -c 0,1 build/release/bench_render_small_machine`. The software
// rasteriser sizes its thread pool from the CPU affinity (two threads there; LP_NUM_THREADS
// overrides it), and the renderer pins them one to a core.
//
// The harbour level is played by the autoplay driver to a point in the fight; each iteration
// then steps one game frame (not timed) and draws it, so the figures cover a second of changing
// fight rather than one frame over and over. The quarter second of play before that point is
// drawn too, untimed: the rasteriser compiles its shader variants on their first draws, which a
// game has long done by the middle of a fight.
//   BM_Frame:  frame_ms is a windowed frame (gathering the scene, drawing, glFinish; no readback),
//              readback_ms the offscreen pixels' glReadPixels after it, frame_cpu_ms the CPU
//              time the whole process spent on the frame, particle_cover the particles' quads
//              in screens' worth of pixels, one_core_frames how many frames used less than 1.2
//              cores' worth of time (the workers shared a core, or one of them was kept off).
//   BM_Stages: the same frames with every stage ended by glFinish: the breakdown's sum runs
//              above frame_ms by the stalls.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/media/mesh.h"
#include "frontend/egl_context.h"
#include "frontend/gl_renderer.h"
#include "frontend/gl_target.h"
#include "frontend/scene_collect.h"
#include "headless_game.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kFrames = 60;
constexpr int kWarmUpFrames = 15;

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// CPU time of the whole process (the rasteriser's threads too), in milliseconds: on a shared
// machine it moves less with the load than the wall clock does.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The GL side: a context, the renderer and a 1280x720 colour and depth target.
struct Gl {
    std::unique_ptr<frontend::EglContext> context;
    frontend::GlTarget target;
    std::vector<uint8_t> pixels;

    ~Gl() {
        if (context && context->MakeCurrent()) target.Delete();
    }

    static std::unique_ptr<Gl>& Slot() {
        static std::unique_ptr<Gl> gl;
        return gl;
    }
    static Gl* Get() {
        std::unique_ptr<Gl>& gl = Slot();
        if (gl) return gl.get();
        gl = [] {
            auto g = std::make_unique<Gl>();
            std::string error;
            g->context = frontend::EglContext::Create(error);
            if (!g->context) return std::unique_ptr<Gl>();
            if (!g->target.Resize({kWidth, kHeight})) return std::unique_ptr<Gl>();
            g->pixels.resize(static_cast<size_t>(kWidth) * kHeight * 4);
            return g;
        }();
        return gl.get();
    }
};

// The harbour level, seed 7, played by the autoplay driver until `seconds` after play starts,
// with a renderer of its own. The game keeps one manager per process, so one fight lives at a
// time.
struct Fight {
    std::unique_ptr<bench_support::HeadlessGame> game;
    std::unique_ptr<frontend::GlRenderer> renderer;
    frontend::SceneCollector collector;
    frontend::FrameScene scene;

    ~Fight() { renderer.reset(); }

    // Gathers and draws the frame into the benchmark's target.
    void Draw() {
        Gl* gl = Gl::Get();
        collector.Collect(game->engine, {kWidth, kHeight}, scene);
        renderer->Draw(scene, {kWidth, kHeight}, gl->target.framebuffer());
    }

    static std::unique_ptr<Fight>& Current() {
        static std::unique_ptr<Fight> fight;
        return fight;
    }
    static Fight* Get(bool fullLoadout, double seconds) {
        Current().reset();
        Current() = Start(fullLoadout, seconds);
        return Current().get();
    }

    static std::unique_ptr<Fight> Start(bool fullLoadout, double seconds) {
        auto f = std::make_unique<Fight>();
        f->game = std::make_unique<bench_support::HeadlessGame>(
            bench_support::HeadlessGameOptions{.fullLoadout = fullLoadout, .level = 2});
        f->game->Start();
        if (!f->game->PlayFor(seconds - kWarmUpFrames / 60.0)) return nullptr;
        std::string error;
        f->renderer = frontend::GlRenderer::Create(error);
        if (!f->renderer) return nullptr;
        for (int i = 0; i < kWarmUpFrames; ++i) {
            f->game->engine.RunFrame();
            f->Draw();
        }
        glFinish();
        return f;
    }
};

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

// Sets `name`_p50 and `name`_p95.
void Report(benchmark::State& state, const std::string& name, const std::vector<double>& ms) {
    state.counters[name + "_p50"] = Percentile(ms, 0.5);
    state.counters[name + "_p95"] = Percentile(ms, 0.95);
}

bool Prepare(benchmark::State& state, Gl*& gl, Fight*& fight) {
    gl = Gl::Get();
    if (!gl) {
        state.SkipWithError(
            "no EGL device for offscreen rendering (install libegl-mesa0 and libgl1-mesa-dri)");
        return false;
    }
    gl->context->MakeCurrent();
    fight = Fight::Get(state.range(0) != 0, static_cast<double>(state.range(1)));
    if (!fight) {
        state.SkipWithError("play never started");
        return false;
    }
    gl->context->MakeCurrent();
    return true;
}

// The particles' quads on screen, in screens' worth of pixels: the blending's overdraw.
double ParticleCover(const frontend::FrameScene& scene) {
    const glm::mat4 viewProjection = scene.view.projection * scene.view.view;
    double cover = 0.0;
    for (const frontend::Billboard& b : scene.particles) {
        const glm::vec4 clip = viewProjection * glm::vec4(b.position, 1.0f);
        if (clip.w <= 0.05f) continue;
        const double tall = scene.view.projection[1][1] * b.size / clip.w * 0.5;  // of the height
        cover += std::min(tall, 1.0) * std::min(tall * kHeight / kWidth, 1.0);
    }
    return cover;
}

void SceneCounters(benchmark::State& state, const Fight& fight) {
    state.counters["meshes"] = static_cast<double>(fight.scene.meshes.size());
    size_t triangles = 0;
    for (const frontend::DrawItem& item : fight.scene.meshes) triangles += item.mesh->triangleCount();
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["particles"] = static_cast<double>(fight.scene.particles.size());
    state.counters["draw_calls"] = static_cast<double>(fight.renderer->stats().drawCalls);
    state.counters["ui_vertices"] = static_cast<double>(fight.scene.ui.vertices().size());
}

// args: full loadout (0/1), seconds into play.
void BM_Frame(benchmark::State& state) {
    Gl* gl = nullptr;
    Fight* fight = nullptr;
    if (!Prepare(state, gl, fight)) return;
    std::vector<double> frame, readback, offscreen, cover, cpu;
    for (auto _ : state) {
        fight->game->engine.RunFrame();
        const double c0 = ProcessCpuMs();
        const auto t0 = Clock::now();
        fight->Draw();
        glFinish();
        const auto t1 = Clock::now();
        cpu.push_back(ProcessCpuMs() - c0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, gl->target.framebuffer());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, gl->pixels.data());
        benchmark::DoNotOptimize(gl->pixels.data());
        const auto t2 = Clock::now();
        cover.push_back(ParticleCover(fight->scene));
        frame.push_back(Ms(t0, t1));
        readback.push_back(Ms(t1, t2));
        offscreen.push_back(Ms(t0, t2));
        state.SetIterationTime(Ms(t0, t1) / 1000.0);
    }
    Report(state, "frame_ms", frame);
    Report(state, "readback_ms", readback);
    Report(state, "offscreen_ms", offscreen);
    Report(state, "particle_cover", cover);
    Report(state, "frame_cpu_ms", cpu);
    int oneCore = 0;
    for (size_t i = 0; i < frame.size(); ++i) oneCore += cpu[i] < 1.2 * frame[i] ? 1 : 0;
    state.counters["one_core_frames"] = oneCore;
    SceneCounters(state, *fight);
}

void BM_Stages(benchmark::State& state) {
    Gl* gl = nullptr;
    Fight* fight = nullptr;
    if (!Prepare(state, gl, fight)) return;
    struct Stage {
        const char* name;
        double frontend::StageTimes::*slot;
        std::vector<double> ms;
    };
    std::vector<Stage> stages = {
        {"plan", &frontend::StageTimes::plan, {}},
        {"shadows", &frontend::StageTimes::shadows, {}},
        {"sky", &frontend::StageTimes::sky, {}},
        {"opaque", &frontend::StageTimes::opaque, {}},
        {"transparent", &frontend::StageTimes::transparent, {}},
        {"particles", &frontend::StageTimes::particles, {}},
        {"ui", &frontend::StageTimes::ui, {}},
    };
    std::vector<double> collect, total;
    fight->renderer->SetStageTiming(true);
    for (auto _ : state) {
        fight->game->engine.RunFrame();
        glFinish();
        const auto t0 = Clock::now();
        fight->collector.Collect(fight->game->engine, {kWidth, kHeight}, fight->scene);
        const auto t1 = Clock::now();
        fight->renderer->Draw(fight->scene, {kWidth, kHeight}, gl->target.framebuffer());
        const auto t2 = Clock::now();
        collect.push_back(Ms(t0, t1));
        total.push_back(Ms(t0, t2));
        for (Stage& s : stages) s.ms.push_back(fight->renderer->stageTimes().*s.slot);
        state.SetIterationTime(Ms(t0, t2) / 1000.0);
    }
    fight->renderer->SetStageTiming(false);
    state.counters["collect_p50"] = Percentile(collect, 0.5);
    for (const Stage& s : stages) state.counters[std::string(s.name) + "_p50"] = Percentile(s.ms, 0.5);
    Report(state, "total_ms", total);
    SceneCounters(state, *fight);
}

// Mid-fight: the full loadout four seconds in, at the height of the fight (some 200 arrows,
// grenades and nukes out, the reinforcements in; by twelve seconds the level is won and the
// frame is the level-complete screen). Normal combat: the first-run bow five seconds in.
#define FIGHT_CASES(b)         \
    b->ArgNames({"full", "s"}) \
        ->Args({1, 4})         \
        ->Args({0, 5})         \
        ->Iterations(kFrames)  \
        ->UseManualTime()      \
        ->Unit(benchmark::kMillisecond)

FIGHT_CASES(BENCHMARK(BM_Frame));
FIGHT_CASES(BENCHMARK(BM_Stages));

}  // namespace

// The fights and the GL go before the process's statics do: engines made after them register
// statics of their own that would be torn down first.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Fight::Current().reset();
    Gl::Slot().reset();
    return 0;
}
