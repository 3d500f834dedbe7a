// One frame of play at its busiest: all 1000 pooled arrows in flight (the stream running, taking
// the oldest arrow each frame) and 60 walkers crossing the level, all stepped by the batched update
// manager. Reports milliseconds per frame and heap allocations: those of the batched update pass
// and of the whole frame through the replaced global operator new below, those of the physics
// phase (from the last late-frame call of one frame to the first frame call of the next), and the
// physics library's own through its allocator hook.
//
// The walkers are simple stand-ins (a capsule mover walking straight ahead in its batched step),
// not the game's enemies, so the figure isolates the weapons' share of the pass.
#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/media/camera.h"
#include "engine/media/line_renderer.h"
#include "engine/media/renderer.h"
#include "engine/physics/capsule_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/store/memory_store.h"
#include "game/flow/batch_update.h"
#include "game/flow/game_keys.h"
#include "game/flow/game_manager.h"
#include "game/flow/player_manager.h"
#include "game/flow/update_manager.h"
#include "game/player/lauch_point.h"
#include "game/player/player_controller.h"
#include "game/weapons/arrow_info.h"
#include "game/weapons/arrows_manager.h"

#include "allocation_counter.h"

namespace {

// Frame calls run in creation order: one probe made just before the update manager and one just
// after bracket its pass.
class PassProbe : public engine::Component {
  public:
    bool begin = false;
    uint64_t* mark = nullptr;
    uint64_t* total = nullptr;
    void Frame() override {
        const uint64_t now = gNew.load(std::memory_order_relaxed);
        if (begin)
            *mark = now;
        else
            *total += now - *mark;
    }
};

// Brackets the physics phase: marks at the last late-frame call, adds at the first frame call.
class PhysicsProbe : public engine::Component {
  public:
    bool first = false;
    uint64_t* mark = nullptr;
    uint64_t* total = nullptr;
    void Frame() override {
        if (first && *mark) *total += gNew.load(std::memory_order_relaxed) - *mark;
    }
    void LateFrame() override {
        if (!first) *mark = gNew.load(std::memory_order_relaxed);
    }
};

class StandInWalker : public engine::Component, public game::IBatchUpdate {
  public:
    engine::CapsuleMover* mover = nullptr;
    glm::vec3 direction{0, 0, -1};
    void BatchUpdate() override {
        mover->Move(direction * (1.5f * engine().time().delta) + glm::vec3(0, -0.05f, 0));
    }
};

struct Play {
    Play() {
        engine.SetStore(&store);
        auto& physicsEnd = engine.CreateObject("PhysicsEnd").AddComponent<PhysicsProbe>();
        physicsEnd.first = true;
        physicsEnd.mark = &physicsMark;
        physicsEnd.total = &physicsAllocations;
        engine.CreateObject("GameKeys").AddComponent<game::GameKeys>();
        auto& begin = engine.CreateObject("ProbeBegin").AddComponent<PassProbe>();
        begin.begin = true;
        begin.mark = &mark;
        updates = &engine.CreateObject("UpdateManager").AddComponent<game::UpdateManager>();
        auto& end = engine.CreateObject("ProbeEnd").AddComponent<PassProbe>();
        end.mark = &mark;
        end.total = &passAllocations;

        engine::Object& ground = engine.CreateObject("Ground");
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<engine::BoxCollider>().size = {400, 1, 400};

        // High above the level, so every arrow stays in the air for the whole run.
        engine::Object& camera = engine.CreateObject("Camera");
        camera.transform().SetPosition({0, 3000, 0});
        auto& cam = camera.AddComponent<engine::Camera>();
        engine::Object& launch = engine.CreateObject("Launch", &camera);
        launch.transform().SetEulerAngles({-20, 0, 0});
        engine::Object& lpObject = engine.CreateObject("LaunchPoint", &camera);
        lpObject.SetActive(false);
        auto& lp = lpObject.AddComponent<game::LauchPoint>();
        lp.launchPoints.push_back(&launch);
        auto& player = engine.CreateObject("Player").AddComponent<game::PlayerController>();
        player.LaunchPoint_ = &lp;
        engine.CreateObject("PlayerManager").AddComponent<game::PlayerManager>().CurrentPlayer = &player;
        auto& gm = engine.CreateObject("GameManager").AddComponent<game::GameManager>();
        gm.camera_ = &cam;
        gm.SetGamePlayState();

        // The arrow as the content template builds it: a thin shaft, a small continuous body.
        prefab = std::make_unique<engine::Object>("ArrowPrefab");
        prefab->tag = "Arrow";
        auto& info = prefab->AddComponent<game::ArrowInfo>();
        auto& body = prefab->AddComponent<engine::RigidBody>();
        body.mass = 0.1f;
        body.useGravity = false;
        body.isKinematic = true;
        body.collisionDetection = engine::CollisionDetection::Continuous;
        info.rig = &body;
        auto& col = prefab->AddComponent<engine::SphereCollider>();
        col.radius = 0.08f;
        info.col_ = &col;
        engine::Object& shaft = prefab->AddChild("Shaft");
        shaft.transform().localScale = {0.05f, 0.05f, 0.8f};
        shaft.AddComponent<engine::MeshFilter>();
        info.Mesh_ = &shaft.AddComponent<engine::MeshRenderer>();

        engine::Object& pooled = engine.CreateObject("Pooled");
        pooled.SetActive(false);
        arrows = &pooled.AddComponent<game::ArrowsManager>();
        arrows->ArrowPrefab = &info;
        arrows->ArrowRange = 40.0f;
        pooled.SetActive(true);

        for (int i = 0; i < 60; ++i) {
            engine::Object& o = engine.CreateObject("Walker");
            o.transform().SetPosition({float(i % 10) * 4.0f - 20.0f, 0.05f, 30.0f + float(i / 10) * 4.0f});
            auto& m = o.AddComponent<engine::CapsuleMover>();
            m.center = {0, 0.9f, 0};
            m.radius = 0.3f;
            m.height = 1.8f;
            auto& w = o.AddComponent<StandInWalker>();
            w.mover = &m;
            updates->RegisterSlicedUpdate(&w);
        }

        auto& physicsStart = engine.CreateObject("PhysicsStart").AddComponent<PhysicsProbe>();
        physicsStart.mark = &physicsMark;
        physicsStart.total = &physicsAllocations;

        // Fill the sky: the stream hands out one arrow a frame, so 1000 frames put all of them up.
        arrows->ArrowLaunch(&player);
        for (int i = 0; i < 1001; ++i) engine.RunFrame();
    }

    engine::Engine engine;
    engine::MemoryStore store;
    std::unique_ptr<engine::Object> prefab;
    game::UpdateManager* updates = nullptr;
    game::ArrowsManager* arrows = nullptr;
    uint64_t mark = 0;
    uint64_t passAllocations = 0;
    uint64_t physicsMark = 0;
    uint64_t physicsAllocations = 0;
};

void BM_ArrowsFrame(benchmark::State& state) {
    Play play;
    const size_t inFlight = play.updates->projectileCount();
    play.passAllocations = 0;
    play.physicsAllocations = 0;
    const uint64_t allBefore = gNew.load();
    const uint64_t libBefore = gBullet.load();
    uint64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        play.engine.RunFrame();
        ++frames;
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    const double n = static_cast<double>(frames);
    state.counters["arrows_in_flight"] = static_cast<double>(inFlight);
    state.counters["walkers"] = static_cast<double>(play.updates->enemyCount());
    state.counters["ms_per_frame"] =
        benchmark::Counter(n / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["batch_pass_allocs_per_frame"] = static_cast<double>(play.passAllocations) / n;
    state.counters["frame_allocs_per_frame"] = static_cast<double>(gNew.load() - allBefore) / n;
    state.counters["physics_allocs_per_frame"] = static_cast<double>(play.physicsAllocations) / n;
    state.counters["lib_allocs_per_frame"] = static_cast<double>(gBullet.load() - libBefore) / n;
}
// Fixed iterations keep the run inside the arrows' flight time.
BENCHMARK(BM_ArrowsFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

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
