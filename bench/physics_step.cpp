// Time per fixed physics step: 1000 small dynamic bodies on a ground and 60 capsule movers,
// each moved every step, as in a busy level.
#include <cmath>

#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/capsule_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace {

using namespace engine;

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
        for (int i = 0; i < 100; ++i) Step();  // settle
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
    for (auto _ : state) level.Step();
    state.SetLabel(state.range(0) ? "bodies kept moving" : "bodies at rest");
}
BENCHMARK(BM_PhysicsStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
