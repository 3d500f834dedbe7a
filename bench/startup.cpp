// Start-up of a headless run, as the program does it (the content folder, an engine with an
// in-memory store and the recording SDK layers, the autoplay driver on seed 7): from the content
// load to the end of the first frame of the gameplay scene, and its parts. The whole run reports
// its slowest frame before gameplay and which one it was, so a start-up spike can be found; it
// runs five times each way, alternating, with every sound synthesised at the load (as it once
// was) and without.
//
// The sound benchmarks show what a run that plays nothing aloud no longer pays: naming every
// sound the content uses (the deferred clips) against synthesising them all.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <spdlog/fmt/fmt.h>

#include "engine/content/assets.h"
#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/media/audio_clip.h"
#include "engine/sdk/platform.h"
#include "engine/store/memory_store.h"
#include "frontend/autoplay_driver.h"

namespace {

// The parts are timed in this thread's processor time, which a busy machine does not stretch
// (on an idle one it is the wall time); the iteration time is the wall time.
struct CpuClock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<CpuClock>;
    static time_point now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(duration(int64_t(t.tv_sec) * 1000000000 + t.tv_nsec));
    }
};
using Clock = CpuClock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Every sound id the content names, as the content files spell them.
std::set<std::string> ContentSoundIds() {
    const std::regex id(R"re("(synth:[A-Za-z0-9_]+(:[0-9]+)?)")re");
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(BARRAGE_CONTENT_DIR)) {
        if (entry.path().extension() != ".json") continue;
        std::stringstream text;
        text << std::ifstream(entry.path()).rdbuf();
        const std::string json = text.str();
        for (std::sregex_iterator m(json.begin(), json.end(), id), end; m != end; ++m) ids.insert((*m)[1]);
    }
    return ids;
}

// One headless start, in the order the program takes.
struct Start {
    engine::MemoryStore store;
    std::unique_ptr<engine::ContentLibrary> content;
    std::unique_ptr<engine::Engine> engine;
    std::shared_ptr<engine::CallRecorder> recorder;
    std::unique_ptr<frontend::AutoplayDriver> autoplay;

    void LoadContent() { content = std::make_unique<engine::ContentLibrary>(BARRAGE_CONTENT_DIR); }
    void MakeEngine() {
        engine = std::make_unique<engine::Engine>(engine::EngineOptions{7});
        engine->SetStore(&store);
        engine->SetContent(content.get());
        content->ApplyProject(engine->layers());
        engine::InstallPlatform(engine::MakeRecordingPlatform(recorder), engine->services());
        autoplay = std::make_unique<frontend::AutoplayDriver>(*engine);
        engine->input().SetDriver(autoplay.get());
        engine->LoadScene(content->firstScene());
    }
    bool InGameplay() { return engine->scene().name() == "Gameplay"; }
    ~Start() {
        if (engine) engine->input().SetDriver(nullptr);
    }
};

// Frames before gameplay are the title's; no run takes this many to leave it.
constexpr uint64_t kFrameLimit = 2000;

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_StartupToFirstGameplayFrame(benchmark::State& state) {
    // Per part, one figure per iteration; the counters are their medians.
    std::map<std::string, std::vector<double>> parts;
    uint64_t slowestFrame = 0, frames = 0;
    const std::set<std::string> sounds = ContentSoundIds();
    for (auto _ : state) {
        const auto wallStart = std::chrono::steady_clock::now();
        const auto start = Clock::now();
        Start s;
        auto t = Clock::now();
        s.LoadContent();
        if (state.range(0) == 1)  // as the content load did when it synthesised every sound
            for (const std::string& id : sounds) s.content->assets().Find<engine::AudioClip>(id)->samples();
        parts["content_ms"].push_back(MsSince(t));
        t = Clock::now();
        s.MakeEngine();
        parts["engine_ms"].push_back(MsSince(t));
        double slowest = 0, titleFrames = 0, firstFrame = 0, gameplayFrame = 0;
        while (!s.InGameplay() && s.engine->time().frame < kFrameLimit) {
            t = Clock::now();
            s.engine->RunFrame();
            const double ms = MsSince(t);
            if (s.engine->time().frame == 1)
                firstFrame = ms;  // the first scene's load
            else if (s.InGameplay())
                gameplayFrame = ms;  // the gameplay scene's load and its first frame
            else
                titleFrames += ms;
            if (ms > slowest) {
                slowest = ms;
                slowestFrame = s.engine->time().frame;
            }
        }
        parts["first_frame_ms"].push_back(firstFrame);
        parts["title_frames_ms"].push_back(titleFrames);
        parts["gameplay_frame_ms"].push_back(gameplayFrame);
        parts["slowest_ms"].push_back(slowest);
        parts["to_gameplay_ms"].push_back(MsSince(start));
        const double wall =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
        parts["to_gameplay_wall_ms"].push_back(wall);
        state.SetIterationTime(wall / 1000.0);  // the tear-down is not start-up
        frames = s.engine->time().frame;
        if (!s.InGameplay()) state.SkipWithError("the run never reached the gameplay scene");
    }
    for (const auto& [name, values] : parts) state.counters[name] = Median(values);
    state.counters["frames"] = double(frames);
    state.counters["slowest_frame"] = double(slowestFrame);
}
// Argument 1 synthesises every sound the content names right after the load, as the load itself
// once did; 0 is the program's start.
BENCHMARK(BM_StartupToFirstGameplayFrame)
    ->ArgName("eager_sounds")
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

// The slowest frames of four minutes of play, with their frame numbers and scenes: start-up
// spikes beside the ones of play (a level's load, the first of a kind of effect).
void BM_SlowestFramesOfAPlay(benchmark::State& state) {
    struct Frame {
        double ms;
        uint64_t index;
        std::string scene;
    };
    std::vector<Frame> slowest;
    for (auto _ : state) {
        Start s;
        s.LoadContent();
        s.MakeEngine();
        slowest.clear();
        while (s.engine->time().now < 240.0) {
            const auto t = Clock::now();
            s.engine->RunFrame();
            slowest.push_back({MsSince(t), s.engine->time().frame, s.engine->scene().name()});
            std::sort(slowest.begin(), slowest.end(),
                      [](const Frame& a, const Frame& b) { return a.ms > b.ms; });
            if (slowest.size() > 5) slowest.pop_back();
        }
    }
    std::string label;
    for (const Frame& f : slowest) label += fmt::format("{}:{}={:.1f}ms ", f.scene, f.index, f.ms);
    state.SetLabel(label);
    state.counters["slowest_ms"] = slowest.empty() ? 0.0 : slowest.front().ms;
}
BENCHMARK(BM_SlowestFramesOfAPlay)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StartupContentLoad(benchmark::State& state) {
    for (auto _ : state) {
        engine::ContentLibrary content(BARRAGE_CONTENT_DIR);
        benchmark::DoNotOptimize(content.firstScene());
    }
}
BENCHMARK(BM_StartupContentLoad)->Unit(benchmark::kMillisecond);

// What the content load spends on its sounds now: each named, none synthesised.
void BM_StartupNameSounds(benchmark::State& state) {
    const std::set<std::string> ids = ContentSoundIds();
    for (auto _ : state) {
        engine::AssetLibrary assets;
        for (const std::string& id : ids) benchmark::DoNotOptimize(assets.Find<engine::AudioClip>(id));
    }
    state.counters["sounds"] = double(ids.size());
}
BENCHMARK(BM_StartupNameSounds)->Unit(benchmark::kMillisecond);

// What it spent before, and what a run with a sound device spends over its first plays.
void BM_StartupSynthesiseSounds(benchmark::State& state) {
    const std::set<std::string> ids = ContentSoundIds();
    for (auto _ : state) {
        engine::AssetLibrary assets;
        for (const std::string& id : ids)
            benchmark::DoNotOptimize(assets.Find<engine::AudioClip>(id)->samples().data());
    }
    state.counters["sounds"] = double(ids.size());
}
BENCHMARK(BM_StartupSynthesiseSounds)->Unit(benchmark::kMillisecond);

// The longest pause a first play can cause: the longest sound, synthesised alone.
void BM_FirstPlayOfTheLongestSound(benchmark::State& state) {
    const std::set<std::string> ids = ContentSoundIds();
    std::string longest;
    double seconds = 0;
    engine::AssetLibrary names;
    for (const std::string& id : ids)
        if (const double l = names.Find<engine::AudioClip>(id)->length(); l > seconds) {
            seconds = l;
            longest = id;
        }
    for (auto _ : state) {
        engine::AssetLibrary assets;
        benchmark::DoNotOptimize(assets.Find<engine::AudioClip>(longest)->samples().data());
    }
    state.SetLabel(longest);
    state.counters["clip_s"] = seconds;
}
BENCHMARK(BM_FirstPlayOfTheLongestSound)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
