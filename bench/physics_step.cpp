// Time and heap allocations per fixed physics step.
//
// BM_EngineVsBare: the engine's world and the bare physics library step the same boxes on a
// ground in one process, in alternating blocks of steps, so both see the same machine state. It
// reports each side's median milliseconds per step, their ratio, and the allocations per steady
// step: ours through operator new, the library's through its own allocator hook (both counted
// below). Scenes: every body kept moving, every body at rest, half of each, and every body at rest
// beside as many parked ones (pooled bodies that fell out of the level), which the bare library
// does not have at all: what parking costs is the ratio's distance from the one at rest.
//
// BM_PhysicsStep: the engine alone with 1000 boxes and 60 capsule movers moved every step, as in
// a busy level.
#include <LinearMath/btAlignedAllocator.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/capsule_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

#include "allocation_counter.h"

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

constexpr float kStep = 0.02f;
constexpr float kBox = 0.4f;
constexpr int kKickEvery = 25;  // steps between the upward kicks that keep bodies moving

enum Scene { Moving = 0, AtRest = 1, Mixed = 2, AtRestBesideParked = 3 };

// Where body i starts: a 40 x 25 grid per layer, layers stacked in the same columns.
glm::vec3 Slot(int i) {
    return {float(i % 40) * 1.5f - 30.0f, 0.5f + float(i / 1000) * 0.6f, float(i / 40 % 25) * 1.5f - 18.0f};
}
// The bodies that are kicked: all of them, none, or the columns of the left half.
bool Kicked(Scene scene, int i) {
    return scene == Moving || (scene == Mixed && i % 40 < 20);
}

struct EngineSide {
    // n bodies in the slots, and `parked` more below the level that are parked at the first step.
    EngineSide(int n, int parked) {
        Object& ground = e.CreateObject("ground");
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>().size = {200, 1, 200};
        e.physics().SetActiveBounds({-100, 0, -100}, {100, 50, 100}, 5.0f);
        for (int i = 0; i < n + parked; ++i) {
            Object& o = e.CreateObject("piece");
            o.transform().SetPosition(i < n ? Slot(i) : Slot(i - n) - glm::vec3(0, 50, 0));
            o.AddComponent<BoxCollider>().size = glm::vec3(kBox);
            RigidBody& rb = o.AddComponent<RigidBody>();
            rb.parkOutsideBounds = true;
            (i < n ? bodies : parkedBodies).push_back(&rb);
        }
    }
    void Kick(Scene scene) {
        for (size_t i = 0; i < bodies.size(); ++i)
            if (Kicked(scene, int(i))) bodies[i]->AddForce({0, 2.0f, 0}, ForceMode::VelocityChange);
    }
    void Step() { e.physics().Step(kStep); }
    int asleep() const {
        return int(std::count_if(bodies.begin(), bodies.end(), [](RigidBody* b) { return b->IsSleeping(); }));
    }
    Engine e;
    std::vector<RigidBody*> bodies;
    std::vector<RigidBody*> parkedBodies;
};

// The same bodies as the engine builds them, stepped on the library directly.
struct BareSide {
    explicit BareSide(int n) {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 16384;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 16384;
        config = std::make_unique<btDefaultCollisionConfiguration>(info);
        dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
        broadphase = std::make_unique<btDbvtBroadphase>();
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                          config.get());
        world->setGravity(btVector3(0, -9.81f, 0));
        world->setForceUpdateAllAabbs(false);
        Add(std::make_unique<btBoxShape>(btVector3(100, 0.5f, 100)), 0.0f, {0, -0.5f, 0});
        for (int i = 0; i < n; ++i)
            bodies.push_back(Add(std::make_unique<btBoxShape>(btVector3(0.2f, 0.2f, 0.2f)), 1.0f, Slot(i)));
    }
    ~BareSide() {
        for (auto& b : owned) world->removeRigidBody(b.get());
    }
    btRigidBody* Add(std::unique_ptr<btBoxShape> shape, float mass, glm::vec3 at) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape.get(), inertia);
        ci.m_startWorldTransform.setOrigin(btVector3(at.x, at.y, at.z));
        ci.m_angularDamping = 1.0f - std::exp(-0.05f);
        ci.m_linearSleepingThreshold = 0.1f;
        ci.m_angularSleepingThreshold = 0.1f;
        auto body = std::make_unique<btRigidBody>(ci);
        world->addRigidBody(body.get());
        shapes.push_back(std::move(shape));
        owned.push_back(std::move(body));
        return owned.back().get();
    }
    void Kick(Scene scene) {
        for (size_t i = 0; i < bodies.size(); ++i)
            if (Kicked(scene, int(i))) {
                bodies[i]->setLinearVelocity(bodies[i]->getLinearVelocity() + btVector3(0, 2.0f, 0));
                bodies[i]->activate(true);
            }
    }
    void Step() { world->stepSimulation(kStep, 0, kStep); }
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> owned;
    std::vector<btRigidBody*> bodies;
};

// Steps one side through a block, kicking on the shared schedule; adds the allocations made.
template <class Side>
double RunBlock(Side& side, Scene scene, int& steps, int count, uint64_t& news, uint64_t& bullets) {
    const uint64_t n0 = gNew.load(), b0 = gBullet.load();
    const auto start = Clock::now();
    for (int k = 0; k < count; ++k) {
        if (scene != AtRest && ++steps % kKickEvery == 0) side.Kick(scene);
        side.Step();
    }
    const std::chrono::duration<double, std::milli> ms = Clock::now() - start;
    news += gNew.load() - n0;
    bullets += gBullet.load() - b0;
    return ms.count() / count;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_EngineVsBare(benchmark::State& state) {
    const auto scene = Scene(state.range(0));
    const int n = int(state.range(1));
    constexpr int kBlock = 5;
    EngineSide ours(n, scene == AtRestBesideParked ? n : 0);
    BareSide bare(n);
    int oursSteps = 0, bareSteps = 0;
    uint64_t unused = 0;
    // Settle (everything falls asleep at rest), then one full kick cycle more before measuring.
    for (int i = 0; i < 300; ++i) {
        RunBlock(ours, AtRest, oursSteps, 1, unused, unused);
        RunBlock(bare, AtRest, bareSteps, 1, unused, unused);
    }
    for (int i = 0; i < 2 * kKickEvery; ++i) {
        RunBlock(ours, scene, oursSteps, 1, unused, unused);
        RunBlock(bare, scene, bareSteps, 1, unused, unused);
    }
    std::vector<double> oursMs, bareMs;
    oursMs.reserve(4096);
    bareMs.reserve(4096);
    uint64_t oursNew = 0, oursBullet = 0, bareNew = 0, bareBullet = 0;
    for (auto _ : state) {
        oursMs.push_back(RunBlock(ours, scene, oursSteps, kBlock, oursNew, oursBullet));
        bareMs.push_back(RunBlock(bare, scene, bareSteps, kBlock, bareNew, bareBullet));
    }
    const double steps = double(oursMs.size() * kBlock);
    const double o = Median(oursMs), b = Median(bareMs);
    state.counters["engine_ms"] = o;
    state.counters["bare_ms"] = b;
    state.counters["ratio"] = b > 0 ? o / b : 0.0;
    state.counters["engine_new_per_step"] = double(oursNew) / steps;
    state.counters["engine_lib_allocs_per_step"] = double(oursBullet) / steps;
    state.counters["bare_lib_allocs_per_step"] = double(bareBullet) / steps;
    state.counters["asleep"] = ours.asleep();
    state.counters["parked"] = ours.e.physics().parkedCount();
    const char* names[] = {"bodies kept moving", "bodies at rest", "half moving, half at rest",
                           "bodies at rest beside as many parked"};
    state.SetLabel(names[scene]);
    (void)bareNew;
}
BENCHMARK(BM_EngineVsBare)
    ->ArgsProduct({{Moving, AtRest, Mixed, AtRestBesideParked}, {1000, 2000}})
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

struct Level {
    explicit Level(bool keepAwake) : awake(keepAwake) {
        Object& ground = e.CreateObject("ground");
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>().size = {200, 1, 200};
        for (int i = 0; i < 1000; ++i) {
            Object& o = e.CreateObject("piece");
            o.transform().SetPosition({float(i % 20) * 1.5f - 15.0f, 0.5f + float(i / 400) * 0.6f,
                                       float(i / 20 % 20) * 1.5f - 15.0f});
            auto& box = o.AddComponent<BoxCollider>();
            box.size = {0.4f, 0.4f, 0.4f};
            bodies.push_back(&o.AddComponent<RigidBody>());
        }
        for (int i = 0; i < 60; ++i) {
            Object& o = e.CreateObject("walker");
            o.transform().SetPosition({float(i % 10) * 4.0f - 20.0f, 0.05f, 30.0f + float(i / 10) * 4.0f});
            auto& m = o.AddComponent<CapsuleMover>();
            m.center = {0, 0.9f, 0};
            m.radius = 0.3f;
            m.height = 1.8f;
            movers.push_back(&m);
        }
        for (int i = 0; i < 300; ++i) Step();  // settle: every body at rest is asleep by then
    }
    void Step() {
        ++steps;
        if (awake && steps % 25 == 0)
            for (RigidBody* b : bodies) b->AddForce({0, 2.0f, 0}, ForceMode::VelocityChange);
        const float a = 0.05f * float(steps);
        for (CapsuleMover* m : movers) {
            m->Move(glm::vec3(std::cos(a), 0, std::sin(a)) * 0.1f);
            m->Move({0, -0.2f, 0});
        }
        e.physics().Step(0.02f);
    }
    Engine e;
    bool awake;
    int steps = 0;
    std::vector<RigidBody*> bodies;
    std::vector<CapsuleMover*> movers;
};

void BM_PhysicsStep(benchmark::State& state) {
    Level level(state.range(0) != 0);
    const uint64_t n0 = gNew.load(), b0 = gBullet.load();
    uint64_t steps = 0;
    for (auto _ : state) {
        level.Step();
        ++steps;
    }
    state.counters["new_per_step"] = double(gNew.load() - n0) / double(steps);
    state.counters["lib_allocs_per_step"] = double(gBullet.load() - b0) / double(steps);
    state.SetLabel(state.range(0) ? "bodies kept moving" : "bodies at rest");
}
BENCHMARK(BM_PhysicsStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
