// Start-up of a headless run, as the program does it (the content folder, an engine with an
// in-memory store and the recording SDK layers, the autoplay driver on seed 7): from the content
// load to the end of the first frame of the gameplay scene, and its parts. The whole run reports
// its slowest frame before gameplay and which one it was, so a start-up spike can be found.
//
// The sound benchmarks show what a run that plays nothing aloud no longer pays: naming every
// sound the content uses (the deferred clips) against synthesising them all.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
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

using Clock = std::chrono::steady_clock;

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

void BM_StartupToFirstGameplayFrame(benchmark::State& state) {
    double content = 0, engineMade = 0, firstFrame = 0, titleFrames = 0, gameplayFrame = 0, total = 0;
    double slowest = 0;
    uint64_t slowestFrame = 0, frames = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        Start s;
        auto t = Clock::now();
        s.LoadContent();
        content = MsSince(t);
        t = Clock::now();
        s.MakeEngine();
        engineMade = MsSince(t);
        slowest = 0;
        titleFrames = 0;
        bool first = true;
        while (!s.InGameplay() && s.engine->time().frame < kFrameLimit) {
            t = Clock::now();
            s.engine->RunFrame();
            const double ms = MsSince(t);
            if (first) {
                firstFrame = ms;  // the first scene's load
                first = false;
            } else if (s.InGameplay()) {
                gameplayFrame = ms;  // the gameplay scene's load and its first frame
            } else {
                titleFrames += ms;
            }
            if (ms > slowest) {
                slowest = ms;
                slowestFrame = s.engine->time().frame;
            }
        }
        total = MsSince(start);
        state.SetIterationTime(total / 1000.0);  // the tear-down is not start-up
        frames = s.engine->time().frame;
        if (!s.InGameplay()) state.SkipWithError("the run never reached the gameplay scene");
    }
    state.counters["content_ms"] = content;
    state.counters["engine_ms"] = engineMade;
    state.counters["first_frame_ms"] = firstFrame;
    state.counters["title_frames_ms"] = titleFrames;
    state.counters["gameplay_frame_ms"] = gameplayFrame;
    state.counters["to_gameplay_ms"] = total;
    state.counters["frames"] = double(frames);
    state.counters["slowest_ms"] = slowest;
    state.counters["slowest_frame"] = double(slowestFrame);
}
BENCHMARK(BM_StartupToFirstGameplayFrame)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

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
