// What breaking a house costs.
//   BM_CutBox / BM_CutRoof: the cut alone (cells and their meshes) of a 4x3x4 house or a 4x2x5
//     gable roof into 10, 30 and 100 fragments; this is what a fracture does ahead of time.
//   BM_Frame: two frames of a small level (ground, 20 houses, 60 walkers): ordinary (arg 0), or
//     with a 30-fragment demolition between them of a house whose cut is ready (arg 1) or not yet
//     made (arg 2). A frame is one 0.02 s physics step; the second builds the fragments' bodies.
//   BM_Step: one fixed physics step of that level without fragments (arg 0), or with the 300
//     fragments of ten demolished houses lying on the ground ten seconds later as they are (arg 1;
//     piles of debris keep stirring, so most are still awake) or once asleep (arg 2).
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/fracture/convex_shape.h"
#include "engine/fracture/fracture.h"
#include "engine/fracture/fracture_cut.h"
#include "engine/media/renderer.h"
#include "engine/physics/capsule_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace {

using namespace engine;

Mesh RoofMesh() {
    const glm::vec3 l0(-2, 0, -2.5f), r0(2, 0, -2.5f), t0(0, 2, -2.5f);
    const glm::vec3 l1(-2, 0, 2.5f), r1(2, 0, 2.5f), t1(0, 2, 2.5f);
    Mesh m;
    m.SetVertices({l0, t0, r0, l1, r1, t1, l0, r0, r1, l1, l0, l1, t1, t0, r0, t0, t1, r1});
    m.SetTriangles({0, 1, 2, 3, 4, 5, 6, 7, 8, 6, 8, 9, 10, 11, 12, 10, 12, 13, 14, 15, 16, 14, 16, 17});
    return m;
}

void Cut(benchmark::State& state, const FractureShape& shape) {
    const int count = static_cast<int>(state.range(0));
    uint64_t seed = 1;
    size_t pieces = 0;
    for (auto _ : state) {
        FractureCut cut = CutShape(shape, {count, seed++, true});
        pieces = cut.pieces.size();
        benchmark::DoNotOptimize(cut);
    }
    state.counters["fragments"] = static_cast<double>(pieces);
}

void BM_CutBox(benchmark::State& state) {
    Cut(state, FractureShape{{*BoxPart(glm::vec3(0.0f), {4, 3, 4})}});
}
BENCHMARK(BM_CutBox)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_CutRoof(benchmark::State& state) {
    std::string message;
    Cut(state, *MeshShape(RoofMesh(), message));
}
BENCHMARK(BM_CutRoof)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);

// A small level: ground, a row of kinematic houses and walkers pacing in front of them.
struct Level {
    Level() {
        Object& ground = e.CreateObject("Ground");
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>().size = {200, 1, 200};
        for (int i = 0; i < 20; ++i)
            houses.push_back(&House({float(i % 10) * 8.0f - 40.0f, 1.5f, float(i / 10) * 10.0f}));
        for (int i = 0; i < 60; ++i) {
            Object& o = e.CreateObject("Walker");
            o.transform().SetPosition({float(i % 10) * 4.0f - 20.0f, 0.05f, 30.0f + float(i / 10) * 4.0f});
            auto& m = o.AddComponent<CapsuleMover>();
            m.center = {0, 0.9f, 0};
            m.radius = 0.3f;
            m.height = 1.8f;
            walkers.push_back(&m);
        }
        for (int i = 0; i < 30; ++i) Frame();
    }
    Object& House(const glm::vec3& at) {
        Object& o = e.CreateObject("House");
        o.transform().SetPosition(at);
        o.transform().localScale = {4, 3, 4};
        o.AddComponent<MeshFilter>().mesh = box;
        o.AddComponent<MeshRenderer>();
        o.AddComponent<BoxCollider>();
        o.AddComponent<RigidBody>().isKinematic = true;
        auto f = std::make_unique<Fracture>();
        f->fragmentCount = 30;
        f->seed = 3;
        f->innerMaterial = std::make_shared<Material>();
        o.Attach(std::move(f));
        return o;
    }
    void Walk() {
        ++steps;
        const float a = 0.05f * float(steps);
        for (CapsuleMover* m : walkers) {
            m->Move(glm::vec3(std::cos(a), 0, std::sin(a)) * 0.1f);
            m->Move({0, -0.2f, 0});
        }
    }
    void Frame() {
        Walk();
        e.RunFrame(0.02f);
    }
    Engine e;
    std::shared_ptr<Mesh> box = std::make_shared<Mesh>(Mesh::Box());
    std::vector<Object*> houses;
    std::vector<CapsuleMover*> walkers;
    int steps = 0;
};

using Clock = std::chrono::steady_clock;

void BM_Frame(benchmark::State& state) {
    const bool demolish = state.range(0) != 0, ready = state.range(0) == 1;
    Level level;
    double demolishSeconds = 0.0;
    for (auto _ : state) {
        Object& house = level.House({0, 1.5f, -15});
        Fracture& fracture = *house.GetComponent<Fracture>();
        fracture.prepareAhead = false;
        if (ready) fracture.Prepare();
        level.Frame();
        const auto start = Clock::now();
        level.Frame();
        if (demolish) {
            const auto d = Clock::now();
            const std::vector<Object*> fragments = fracture.Demolish();
            demolishSeconds += std::chrono::duration<double>(Clock::now() - d).count();
            level.Frame();
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
            for (Object* f : fragments) level.e.Destroy(*f);
        } else {
            level.Frame();
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        }
        level.e.Destroy(house);
        level.Frame();
    }
    state.counters["demolish_call_us"] =
        benchmark::Counter(demolishSeconds * 1e6 / static_cast<double>(state.iterations()));
    state.SetLabel(!demolish ? "two ordinary frames"
                   : ready   ? "two frames, a demolition with its cut ready"
                             : "two frames, a demolition that cuts first");
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Step(benchmark::State& state) {
    Level level;
    std::vector<RigidBody*> fragments;
    if (state.range(0) != 0) {
        for (int i = 0; i < 10; ++i)
            for (Object* f : level.houses[static_cast<size_t>(i)]->GetComponent<Fracture>()->Demolish())
                fragments.push_back(f->GetComponent<RigidBody>());
        for (int i = 0; i < 500; ++i) level.Frame();  // ten seconds: they fall and come to rest
    }
    if (state.range(0) == 2) {
        for (RigidBody* b : fragments) b->Sleep();
        level.e.physics().Step(0.02f);
    }
    int sleeping = 0;
    for (RigidBody* b : fragments) sleeping += b->IsSleeping();
    for (auto _ : state) {
        level.Walk();
        level.e.physics().Step(0.02f);
    }
    state.counters["fragments"] = static_cast<double>(fragments.size());
    state.counters["asleep"] = sleeping;
    state.SetLabel(state.range(0) == 0   ? "no fragments"
                   : state.range(0) == 1 ? "300 fragments ten seconds on"
                                         : "300 fragments asleep");
}
BENCHMARK(BM_Step)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
