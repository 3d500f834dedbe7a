// The busiest frame the game makes, against the bare physics library doing the same physics.
//
// BM_PeakScene: the authored gameplay scene, headless, with the game's own managers and templates:
// the arrow and grenade streams keeping up to 1000 arrows and 1000 grenades in flight (launched high
// above the level so they stay in the air), 60 enemies (a third of them archers marching to their
// posts and shooting), 20 of them falling as ragdolls, 300 fragments of a demolished tower and a
// nuke, stepped for 600 frames.
//
// The bare library (raw_peak.h) steps the same bodies in the same process, alternately: just
// before each of the engine's steps it is brought to the engine world's state, and takes its own
// step just before the engine's on even frames and just after it on odd ones; after each frame it
// is brought to the world's state again and asks the frame's queries. Its time is taken out of
// the engine's frame. Reported: each side's median and p95 ms per frame, their ratios, the
// library's step alone on each side, and heap allocations per frame (ours through operator new;
// the library's, on each side, where they reach the heap).
//
// Memory: the library's requests in the engine's world go through the engine's pool (its
// allocation hook, physics_memory.h); the bare world's go straight to the heap, as with the
// library's default allocator in a program of its own (raw_peak.h).
#include <LinearMath/btAlignedAllocator.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/fracture/fracture.h"
#include "engine/media/material.h"
#include "engine/media/mesh.h"
#include "engine/media/renderer.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_backend.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/sdk/platform.h"
#include "engine/store/memory_store.h"
#include "game/enemies/enemy_controller.h"
#include "game/flow/game_manager.h"
#include "game/flow/player_manager.h"
#include "game/flow/update_manager.h"
#include "game/levels/enemy_manager.h"
#include "game/levels/enemy_type.h"
#include "game/levels/level_info.h"
#include "game/levels/level_manager.h"
#include "game/player/lauch_point.h"
#include "game/player/player_controller.h"
#include "game/weapons/arrow_info.h"
#include "game/weapons/arrows_manager.h"
#include "game/weapons/grenade_info.h"
#include "game/weapons/grenade_manager.h"
#include "game/weapons/nuke_manager.h"
#include "raw_peak.h"

#include "allocation_counter.h"

namespace {

using Clock = std::chrono::steady_clock;
using Kind = game::EnemyType::Type;

constexpr int kFrames = 600;
constexpr float kStep = 0.02f;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct PeakScene {
    PeakScene() : engine(engine::EngineOptions{7}), content(BARRAGE_CONTENT_DIR) {
        engine.SetStore(&store);
        engine.SetContent(&content);
        content.ApplyProject(engine.layers());
        engine::InstallPlatform(engine::MakeRecordingPlatform(recorder), engine.services());
        engine.LoadScene("Gameplay");
        engine.RunFrame();
        engine.RunFrame();

        updates = game::UpdateManager::instance();
        level = game::LevelManager::instance->CurrentLevel.Get();
        level->totalkillcount = 100000;  // no level completion in the way
        for (game::EnemyController* e : engine.FindAll<game::EnemyController>()) {
            updates->DeregisterSlicedUpdate(e);
            e->object().SetActive(false);
        }
        game::GameManager::instance->SetGamePlayState();
        player = &game::PlayerManager::Current();

        // High above the middle of the level, a little upwards: every projectile stays in the
        // air, and in the level's column, for the whole run.
        engine::Object& launch = *player->LaunchPoint_->launchPoints.front();
        launch.transform().SetPosition({0, 3000, 25});
        launch.transform().SetEulerAngles({-20, 0, 0});
        engine.physics().SetActiveBounds({-1500, -5, -1500}, {1500, 1.0e6f, 1500});

        Enemies();
        Tower();

        // One arrow and one grenade a frame until both pools are in the air, then both streams.
        arrows = game::ArrowsManager::instance;
        grenades = game::GrenadeManager::instance;
        arrows->ArrowRange = 40.0f;
        grenades->GrenadeRange = 40.0f;
        arrows->ArrowLaunch(player);
        for (int i = 0; i < game::GrenadeManager::kPoolSize; ++i) {
            grenades->Throw(*player, i > 0);
            engine.RunFrame();
        }
        grenades->GrenadeLaunch(player);
        for (size_t i = 0; i < ragdolls.size(); ++i) ragdolls[i]->EnemyDeath(false, false, false);
        tower->GetComponent<engine::Fracture>()->Demolish();
        if (game::NukeManager* nukes = game::NukeManager::instance) nukes->NukeLaunch(player);
        engine.RunFrame();
    }

    void Enemies() {
        game::EnemyManager& catalogue = *engine.FindAll<game::EnemyManager>().front();
        for (int i = 0; i < 60; ++i) {
            game::EnemyType type;
            type.enemyType = i % 3 == 2 ? Kind::EnemyArcher : Kind::EnemyUnarmored;
            game::EnemyController* enemy = catalogue.GetEnemyPrefab(type);
            const glm::vec3 at{float(i % 10) * 6.0f - 27.0f, 0.0f, 40.0f + float(i / 10) * 5.0f};
            enemy->transform().SetPosition(at);
            enemy->transform().SetEulerAngles({0, 180, 0});
            enemy->transform().SetParent(&catalogue.transform(), true);
            if (type.enemyType == Kind::EnemyArcher) {
                engine::Object& post = engine.CreateObject("Post");
                post.transform().localPosition = at - glm::vec3(0, 0, 15);
                enemy->MoveDirection.Reset(&post);
            } else if (ragdolls.size() < 20) {
                ragdolls.push_back(enemy);
            }
            updates->RegisterSlicedUpdate(enemy);
            level->AddCurrentActiveEnemy(1);
        }
    }

    void Tower() {
        engine::Object& o = engine.CreateObject("Tower");
        o.transform().SetPosition({20, 4, 70});
        o.transform().localScale = {6, 8, 6};
        o.AddComponent<engine::MeshFilter>().mesh = std::make_shared<engine::Mesh>(engine::Mesh::Box());
        o.AddComponent<engine::MeshRenderer>();
        o.AddComponent<engine::BoxCollider>();
        o.AddComponent<engine::RigidBody>().isKinematic = true;
        auto f = std::make_unique<engine::Fracture>();
        f->fragmentCount = 300;
        f->seed = 3;
        f->innerMaterial = std::make_shared<engine::Material>();
        o.Attach(std::move(f));
        tower = &o;
    }

    size_t InFlight() const {
        size_t n = 0;
        for (const auto& a : arrows->Arrows) n += a->Allow && a->object().activeSelf();
        for (const auto& g : grenades->Grenades) n += g->Allow && g->object().activeSelf();
        return n;
    }

    engine::Engine engine;
    engine::ContentLibrary content;
    engine::MemoryStore store;
    std::shared_ptr<engine::CallRecorder> recorder;
    game::UpdateManager* updates = nullptr;
    game::LevelInfo* level = nullptr;
    game::PlayerController* player = nullptr;
    game::ArrowsManager* arrows = nullptr;
    game::GrenadeManager* grenades = nullptr;
    std::vector<game::EnemyController*> ragdolls;
    engine::Object* tower = nullptr;
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<size_t>(p / 100.0 * double(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

void BM_PeakScene(benchmark::State& state) {
    PeakScene peak;
    bench::RawPeak raw(peak.engine.layers());
    engine::detail::Backend& ours = engine::detail::Backend::Of(peak.engine.physics());
    std::vector<engine::detail::QueryRecord> queries;
    queries.reserve(1 << 16);
    ours.queryLog = &queries;

    // Around the engine's step: the library's share, to be taken out of the engine's frame. The
    // mirror is brought to the world's state just before the step; then the two steps follow each
    // other, the sides taking turns to go first. The mirror pass walks both worlds' objects, so
    // the side stepping first finds its data in the cache and the other finds it pushed out by
    // the first one's step; always letting the bare side go first handed it that every frame.
    Clock::duration rawInFrame{}, hookInFrame{}, stepInFrame{};
    Clock::time_point stepStart{};
    uint64_t hookNew = 0, hookBullet = 0, rawBullet = 0;
    bool rawFirst = true;
    const auto hook = [&](bool sync, bool step) {
        const Clock::time_point t0 = Clock::now();
        const uint64_t n0 = gNew.load(), b0 = gBullet.load();
        if (sync) raw.Sync(*ours.world);
        if (step) {
            const uint64_t b1 = gBullet.load();
            const Clock::time_point t1 = Clock::now();
            raw.Step(kStep);
            rawInFrame += Clock::now() - t1;
            rawBullet += gBullet.load() - b1;
        }
        hookInFrame += Clock::now() - t0;
        hookNew += gNew.load() - n0;
        hookBullet += gBullet.load() - b0;
    };
    ours.beforeStep = [&] {
        hook(true, rawFirst);
        stepStart = Clock::now();
    };
    ours.afterStep = [&] {
        stepInFrame += Clock::now() - stepStart;
        if (!rawFirst) hook(false, true);
    };

    std::vector<double> oursMs, rawMs, stepMs, rawStepMs;
    oursMs.reserve(kFrames);
    rawMs.reserve(kFrames);
    stepMs.reserve(kFrames);
    rawStepMs.reserve(kFrames);
    uint64_t oursNew = 0, oursBullet = 0;
    size_t inFlight = 0;
    int hits = 0;
    for (auto _ : state) {
        oursMs.clear();
        rawMs.clear();
        stepMs.clear();
        rawStepMs.clear();
        oursNew = oursBullet = rawBullet = 0;
        for (int f = 0; f < kFrames; ++f) {
            rawFirst = f % 2 == 0;
            queries.clear();
            rawInFrame = hookInFrame = stepInFrame = {};
            hookNew = hookBullet = 0;
            const uint64_t n0 = gNew.load(), b0 = gBullet.load();
            const Clock::time_point t0 = Clock::now();
            peak.engine.RunFrame();
            const Clock::time_point t1 = Clock::now();
            oursNew += gNew.load() - n0 - hookNew;
            oursBullet += gBullet.load() - b0 - hookBullet;
            oursMs.push_back(Ms(t1 - t0 - hookInFrame));
            stepMs.push_back(Ms(stepInFrame));

            // The frame may have removed colliders since the step: the mirror drops them first.
            raw.Sync(*ours.world);
            const uint64_t r0 = gBullet.load();
            const Clock::time_point t2 = Clock::now();
            hits += raw.Replay(queries);
            const Clock::time_point t3 = Clock::now();
            rawBullet += gBullet.load() - r0;
            rawMs.push_back(Ms(rawInFrame + (t3 - t2)));
            rawStepMs.push_back(Ms(rawInFrame));
            if (f == kFrames / 2) inFlight = peak.InFlight();
        }
    }
    ours.beforeStep = nullptr;
    ours.afterStep = nullptr;
    ours.queryLog = nullptr;

    const double frames = double(oursMs.size());
    const double om = Percentile(oursMs, 50), o95 = Percentile(oursMs, 95);
    const double rm = Percentile(rawMs, 50), r95 = Percentile(rawMs, 95);
    state.counters["engine_median_ms"] = om;
    state.counters["engine_p95_ms"] = o95;
    state.counters["bare_median_ms"] = rm;
    state.counters["bare_p95_ms"] = r95;
    // The library's step inside the engine's frame alone: the rest of the frame is ours.
    state.counters["engine_step_median_ms"] = Percentile(stepMs, 50);
    state.counters["bare_step_median_ms"] = Percentile(rawStepMs, 50);
    state.counters["ratio_median"] = rm > 0 ? om / rm : 0.0;
    state.counters["ratio_p95"] = r95 > 0 ? o95 / r95 : 0.0;
    state.counters["engine_new_per_frame"] = double(oursNew) / frames;
    state.counters["engine_lib_allocs_per_frame"] = double(oursBullet) / frames;
    state.counters["bare_lib_allocs_per_frame"] = double(rawBullet) / frames;
    state.counters["in_flight"] = double(inFlight);
    state.counters["enemies"] = double(peak.updates->enemyCount());
    state.counters["bodies_in_world"] = double(peak.engine.physics().objectCount());
    state.counters["bare_objects"] = double(raw.objectCount());
    state.counters["parked"] = double(peak.engine.physics().parkedCount());
    // Each order on its own: how much going first is worth to either side.
    for (const bool bareFirst : {true, false}) {
        std::vector<double> o, r, st;
        for (size_t f = bareFirst ? 0 : 1; f < oursMs.size(); f += 2) {
            o.push_back(oursMs[f]);
            r.push_back(rawMs[f]);
            st.push_back(stepMs[f]);
        }
        const double m = Percentile(r, 50);
        state.counters[bareFirst ? "ratio_median_bare_first" : "ratio_median_engine_first"] =
            m > 0 ? Percentile(o, 50) / m : 0.0;
        // The library's step alone against the bare side's step and queries, in this order.
        state.counters[bareFirst ? "step_ratio_bare_first" : "step_ratio_engine_first"] =
            m > 0 ? Percentile(st, 50) / m : 0.0;
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_PeakScene)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Before anything of the library is made, so every block it frees came from this hook.
    btAlignedAllocSetCustom(CountedBulletAlloc, CountedBulletFree);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
