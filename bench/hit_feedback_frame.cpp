// The hit feedback at its busiest: a stream of a hundred arrow strikes a second, each asking for a
// burst (with its sound), and a grenade blast every 0.35 s laying a shock ring, on a bare stage.
// Reports milliseconds per frame for the effects alone (the pools' frame calls, the bursts'
// particles and the rings' fading), the share of strikes that found the pool busy, and heap
// allocations per frame, which a steady stream must not need: all of them, and those inside the
// strikes' and blasts' own calls.
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/media/audio_clip.h"
#include "engine/media/audio_source.h"
#include "engine/media/mesh.h"
#include "engine/media/particle_effect.h"
#include "engine/media/renderer.h"
#include "engine/physics/collider.h"
#include "engine/store/memory_store.h"
#include "game/weapons/hit_burst.h"
#include "game/weapons/shock_ring.h"

#include "allocation_counter.h"

namespace {

constexpr double kStrikesPerSecond = 100.0;
constexpr double kBlastEvery = 0.35;

struct Stage {
    Stage() {
        engine.SetStore(&store);
        engine::Object& ground = engine.CreateObject("Ground");
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<engine::BoxCollider>().size = {400, 1, 400};

        // The burst and ring as the content's templates make them.
        burstPrefab = std::make_unique<engine::Object>("ArrowStrike");
        auto& effect = burstPrefab->AddComponent<engine::ParticleEffect>();
        effect.looping = false;
        effect.duration = 0.4f;
        effect.rateOverTime = 0.0f;
        effect.bursts = {{0.0f, 6}};
        effect.startLifetime = {0.25f, 0.4f};
        effect.startSpeed = {1.2f, 3.0f};
        effect.startSize = {0.25f, 0.45f};
        effect.endColor.a = 0.0f;
        effect.gravityModifier = 0.5f;
        effect.shapeRadius = 0.04f;
        effect.coneAngle = 55.0f;
        effect.maxParticles = 6;
        effect.scaleWithTransform = false;
        auto& sound = burstPrefab->AddComponent<engine::AudioSource>();
        sound.playOnWake = false;
        sound.volume = 0.08f;
        sound.clip = std::make_shared<engine::AudioClip>(22050, std::vector<float>(2205, 0.1f));

        ringPrefab = std::make_unique<engine::Object>("ShockRing");
        ringPrefab->AddComponent<engine::MeshFilter>().mesh = engine::MakePrimitiveMesh("shock_ring");
        ringPrefab->AddComponent<engine::MeshRenderer>().material =
            std::make_shared<engine::Material>(engine::Material::FromColor({1.0f, 0.96f, 0.85f, 0.9f}));

        engine::Object& pools = engine.CreateObject("Feedback");
        pools.SetActive(false);
        bursts = &pools.AddComponent<game::HitBursts>();
        bursts->BurstPrefab = &effect;
        rings = &pools.AddComponent<game::ShockRings>();
        rings->RingPrefab = ringPrefab->GetComponent<engine::MeshRenderer>();
        pools.SetActive(true);
    }

    // One frame of the stream: the strikes and blasts due by now, then the frame.
    void Frame() {
        const double now = engine.time().now;
        while (strikes < now * kStrikesPerSecond) {
            const float x = static_cast<float>(strikes % 40) - 20.0f;
            const float z = static_cast<float>((strikes / 40) % 40);
            const uint64_t before = gNew.load();
            bursts->Spawn({x, 0.0f, z}, {0, 1, 0}, glm::vec3(0.5f, 0.45f, 0.3f), true);
            spawnAllocations += gNew.load() - before;
            ++strikes;
        }
        while (blasts * kBlastEvery < now) {
            const uint64_t before = gNew.load();
            rings->Spawn({static_cast<float>(blasts % 5) * 6.0f, 1.0f, 20.0f});
            spawnAllocations += gNew.load() - before;
            ++blasts;
        }
        engine.RunFrame();
    }

    engine::Engine engine;
    engine::MemoryStore store;
    std::unique_ptr<engine::Object> burstPrefab;
    std::unique_ptr<engine::Object> ringPrefab;
    game::HitBursts* bursts = nullptr;
    game::ShockRings* rings = nullptr;
    long strikes = 0;
    long blasts = 0;
    uint64_t spawnAllocations = 0;  // inside the strikes' and blasts' own calls
};

void BM_HitFeedbackFrame(benchmark::State& state) {
    Stage stage;
    // Two seconds of the stream first, so every pool and list has had its busiest moment.
    for (int i = 0; i < 120; ++i) stage.Frame();
    const long strikesBefore = stage.strikes;
    stage.spawnAllocations = 0;
    const int skippedBefore = stage.bursts->skipped();
    const uint64_t allBefore = gNew.load();
    uint64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        stage.Frame();
        ++frames;
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    const double n = static_cast<double>(frames);
    const double strikes = static_cast<double>(stage.strikes - strikesBefore);
    state.counters["ms_per_frame"] = elapsed.count() / n;
    state.counters["strikes_per_frame"] = strikes / n;
    state.counters["skipped_share"] =
        strikes > 0 ? static_cast<double>(stage.bursts->skipped() - skippedBefore) / strikes : 0.0;
    state.counters["frame_allocs_per_frame"] = static_cast<double>(gNew.load() - allBefore) / n;
    state.counters["spawn_allocs_per_frame"] = static_cast<double>(stage.spawnAllocations) / n;
}
BENCHMARK(BM_HitFeedbackFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
