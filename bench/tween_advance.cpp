// Cost of one tween step with many objects tweening at once (coin flights, arrow volleys).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/tween/tweens.h"

namespace {

void BM_AdvanceMoves(benchmark::State& state) {
    engine::Engine e;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        engine::Object& o = e.CreateObject("o");
        e.tweens()
            .LocalMoveTo(o, {float(i), 1.0f, 2.0f}, 1.0f)
            .SetLoops(-1, engine::LoopKind::Yoyo)
            .SetEase(engine::Ease::QuadraticInOut);
        e.tweens().ScaleTo(o, 2.0f, 0.5f).SetLoops(-1, engine::LoopKind::Yoyo);
    }
    for (auto _ : state) e.tweens().Advance(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * 2 * n);
}
BENCHMARK(BM_AdvanceMoves)->Arg(100)->Arg(2000);

// Making and pausing: the pattern "pause the target's tweens, then start a new one".
void BM_PauseThenRestart(benchmark::State& state) {
    engine::Engine e;
    std::vector<engine::Object*> objects;
    for (int i = 0; i < 1000; ++i) objects.push_back(&e.CreateObject("o"));
    size_t next = 0;
    for (auto _ : state) {
        engine::Object& o = *objects[next++ % objects.size()];
        e.tweens().PauseAll(o);
        e.tweens().MoveTo(o, {1, 2, 3}, 0.5f).OnComplete([] {});
        if (next % 64 == 0) e.tweens().Advance(1.0f / 60.0f);
    }
}
BENCHMARK(BM_PauseThenRestart);

}  // namespace

BENCHMARK_MAIN();
