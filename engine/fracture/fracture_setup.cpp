#include "engine/fracture/fracture_setup.h"

#include <algorithm>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/fracture/fracture.h"

namespace engine {
namespace {

// Per engine: the set-up hook and what this frame's ahead-of-time cuts have cost.
struct FractureService {
    FractureSetUpHook hook;
    std::vector<Ref<Object>> retired;
    uint64_t frame = 0;
    double spent = 0.0;
};

// Idle-frame cutting may take this long per frame.
constexpr double kBudgetSeconds = 0.002;

// Room for this many retired fragments before the list grows.
constexpr size_t kRetiredRoom = 1024;

FractureService& ServiceOf(Engine& engine) {
    if (FractureService* s = engine.services().Find<FractureService>()) return *s;
    FractureService& s = engine.services().Set(std::make_shared<FractureService>());
    s.retired.reserve(kRetiredRoom);
    return s;
}

}  // namespace

void SetFragmentSetUp(Engine& engine, FractureSetUpHook hook) {
    ServiceOf(engine).hook = std::move(hook);
}

void RunFragmentSetUp(Engine& engine, FractureSetUp& setUp) {
    FractureService* s = engine.services().Find<FractureService>();
    if (!s || !s->hook) return;
    const FractureSetUpHook hook = s->hook;  // the hook may replace itself
    engine.SafeCall(setUp.fracture, "fragment set-up", [&] { hook(setUp); });
}

namespace detail {

std::vector<Ref<Object>>& RetiredFragments(Engine& engine) {
    return ServiceOf(engine).retired;
}

bool FractureBudgetLeft(Engine& engine) {
    FractureService& s = ServiceOf(engine);
    if (s.frame != engine.time().frame) {
        s.frame = engine.time().frame;
        s.spent = 0.0;
    }
    return s.spent < kBudgetSeconds;
}

void SpendFractureBudget(Engine& engine, double seconds) {
    FractureService& s = ServiceOf(engine);
    s.spent += std::max(seconds, 1e-9);
}

}  // namespace detail

}  // namespace engine
