/*
 * Keeps one set of fracture state per engine, in the engine's service registry: two program hooks,
 * the retired fragments, the holder of those made ahead, and a time budget. Installing a hook
 * stores it there; running one copies it and calls it through SafeCall. The spawning code takes
 * the holder, count and list by reference and changes them in place.
 */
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
    FragmentShellHook shellHook;
    std::vector<Ref<Object>> retired;
    Ref<Object> holder;
    size_t madeAhead = 0;
    uint64_t frame = 0;
    double spent = 0.0;
};

// Idle-frame cutting may take this long per frame.
constexpr double kBudgetSeconds = 0.002;

// Room for this many retired fragments before the list grows.
constexpr size_t kRetiredRoom = 1024;

// Creates the state on first use. Code that only asks calls Find instead, so a query or an unset
// hook creates nothing.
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

void SetFragmentShellSetUp(Engine& engine, FragmentShellHook hook) {
    ServiceOf(engine).shellHook = std::move(hook);
}

void RunFragmentShellSetUp(Engine& engine, Fracture& fracture) {
    FractureService* s = engine.services().Find<FractureService>();
    if (!s || !s->shellHook) return;
    // A copy, so a hook that installs another does not destroy the function while it runs.
    const FragmentShellHook hook = s->shellHook;
    Object& o = fracture.object();
    engine.SafeCall(fracture, "fragment shell set-up", [&] { hook(o); });
}

namespace detail {

Object& FragmentsAheadHolder(Engine& engine) {
    FractureService& s = ServiceOf(engine);
    if (Object* holder = s.holder.Get(); holder && holder->scene() == &engine.scene()) return *holder;
    Object& holder = engine.CreateObject("Fragments made ahead");
    holder.SetActive(false);
    s.holder.Reset(&holder);
    s.madeAhead = 0;  // those of an earlier scene went with it
    return holder;
}

bool IsFragmentsAheadHolder(Engine& engine, const Object* object) {
    const FractureService* s = engine.services().Find<FractureService>();
    // A root fragment has a null parent; without the object test it would match a holder not yet
    // made.
    return s && object && s->holder.Get() == object;
}

size_t& FragmentsMadeAhead(Engine& engine) {
    return ServiceOf(engine).madeAhead;
}

std::vector<Ref<Object>>& RetiredFragments(Engine& engine) {
    return ServiceOf(engine).retired;
}

// The first call in a new frame clears the total, so call this before spending. With 0.0015 s
// spent another cut may start; if it takes 0.004 s, the total of 0.0055 refuses more until the
// next frame.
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
    // The floor keeps a zero or negative timing from leaving the total unchanged or lowering it.
    s.spent += std::max(seconds, 1e-9);
}

}  // namespace detail

}  // namespace engine
