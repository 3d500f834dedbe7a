// What live fragments cost a frame of play, set up as the game sets them up.
//   BM_FragmentFrames: frames of 0.02 s (one physics step each) of a small level (ground, 20
//     kinematic houses, 60 walkers) while fragments live: from 0.25 s after a demolition (when
//     they have become heavy) to 3 s (when they start to shrink away). Arg 0: no demolition, the
//     same frames. Arg 1: ten houses of 30 fragments demolished at once, the fragments set up by
//     the game's hook and the project's layers (content/project.json), so fragments do not push
//     each other, and a fragment at rest is put to sleep a quarter second later (FragmentRest).
//     Arg 2: the same with fragments pushing each other, and arg 3 without the early sleep, to show
//     what each buys.
//   Time is per frame, the mean over the window.
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/fracture/fracture.h"
#include "engine/fracture/fracture_setup.h"
#include "engine/media/renderer.h"
#include "engine/physics/capsule_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/environment/fragment_rest.h"
#include "game/environment/fragment_setup.h"
#include "game/levels/level_info.h"

namespace {

using namespace engine;

constexpr int kHouses = 20;
constexpr int kDemolished = 10;
constexpr int kFragments = 30;
constexpr float kStep = 0.02f;

struct Level {
    Level(bool fragmentsTouch, bool earlyRest) {
        static const ContentLibrary content(BARRAGE_CONTENT_DIR);
        content.ApplyProject(e.layers());
        if (fragmentsTouch) {
            const int ground = e.layers().NameToLayer(game::kFragmentLayer);
            e.layers().SetLayersCollide(ground, ground, true);
        }
        level = &e.CreateObject("Level").AddComponent<game::LevelInfo>();
        SetFragmentSetUp(e, [this, earlyRest](FractureSetUp& s) {
            game::SetUpFragment(s, *level);
            if (!earlyRest)
                if (game::FragmentRest* rest = s.object.GetComponent<game::FragmentRest>()) e.Destroy(*rest);
        });
        Object& ground = e.CreateObject("Ground");
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>().size = {200, 1, 200};
        for (int i = 0; i < kHouses; ++i)
            houses.push_back(&House({float(i % 10) * 9.0f - 45.0f, 2.0f, float(i / 10) * 12.0f}));
        for (int i = 0; i < 60; ++i) {
            Object& o = e.CreateObject("Walker");
            o.transform().SetPosition({float(i % 10) * 4.0f - 20.0f, 0.05f, 30.0f + float(i / 10) * 4.0f});
            auto& m = o.AddComponent<CapsuleMover>();
            m.center = {0, 0.9f, 0};
            m.radius = 0.3f;
            m.height = 1.8f;
            walkers.push_back(&m);
        }
        for (Object* h : houses) h->GetComponent<Fracture>()->Prepare();
        for (int i = 0; i < 30; ++i) Frame();
    }
    // A house's walls as the levels author them: a 7x4x6 box on the default layer.
    Object& House(const glm::vec3& at) {
        Object& o = e.CreateObject("House");
        o.transform().SetPosition(at);
        o.transform().localScale = {7, 4, 6};
        o.AddComponent<MeshFilter>().mesh = box;
        o.AddComponent<MeshRenderer>();
        o.AddComponent<BoxCollider>();
        o.AddComponent<RigidBody>().isKinematic = true;
        auto f = std::make_unique<Fracture>();
        f->fragmentCount = kFragments;
        f->seed = 3 + static_cast<int>(houses.size());
        f->density = 2.0f;
        f->prepareAhead = false;
        o.Attach(std::move(f));
        return o;
    }
    void Frame() {
        ++steps;
        const float a = 0.05f * float(steps);
        for (CapsuleMover* m : walkers) {
            m->Move(glm::vec3(std::cos(a), 0, std::sin(a)) * 0.1f);
            m->Move({0, -0.2f, 0});
        }
        e.RunFrame(kStep);
    }
    Engine e;
    game::LevelInfo* level = nullptr;
    std::shared_ptr<Mesh> box = std::make_shared<Mesh>(Mesh::Box());
    std::vector<Object*> houses;
    std::vector<CapsuleMover*> walkers;
    int steps = 0;
};

using Clock = std::chrono::steady_clock;

void BM_FragmentFrames(benchmark::State& state) {
    const bool demolish = state.range(0) != 0;
    const int firstFrame = static_cast<int>(std::lround(game::kFragmentMassDelay / kStep));
    const int lastFrame = static_cast<int>(std::lround(game::kFragmentLifeSeconds / kStep));
    double awake = 0.0, live = 0.0;
    for (auto _ : state) {
        Level level(state.range(0) == 2, state.range(0) != 3);
        std::vector<Object*> fragments;
        if (demolish)
            for (int i = 0; i < kDemolished; ++i)
                for (Object* f : level.houses[static_cast<size_t>(i)]->GetComponent<Fracture>()->Demolish())
                    fragments.push_back(f);
        for (int i = 0; i < firstFrame; ++i) level.Frame();
        const auto start = Clock::now();
        for (int i = firstFrame; i < lastFrame; ++i) level.Frame();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds / (lastFrame - firstFrame));
        for (Object* f : fragments) {
            const RigidBody* b = f->GetComponent<RigidBody>();
            live += f->activeInHierarchy();
            awake += b && !b->IsSleeping();
        }
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["fragments"] = live / n;
    state.counters["awake_at_3s"] = awake / n;
    static const char* const kLabels[] = {"no fragments", "300 fragments as the game sets them up",
                                          "300 fragments pushing each other",
                                          "300 fragments left to fall asleep by themselves"};
    state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_FragmentFrames)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
