#include "game/flow/update_manager.h"

#include <algorithm>

#include "engine/core/type_registry.h"

namespace game {
namespace {
const engine::Registration<UpdateManager> kRegistration("UpdateManager");
}  // namespace

void UpdateManager::Wake() {
    instance_ = this;
    clearList();
}

void UpdateManager::OnDestroy() {
    if (instance_ == this) instance_ = nullptr;
}

// A failure inside a member's step is not caught here: it ends this frame's pass and reaches the
// engine's handling of failures in frame calls.
void UpdateManager::Frame() {
    if (!enemies_.empty()) Step(enemies_);
    if (!projectiles_.empty()) Step(projectiles_);
}

void UpdateManager::Step(Set& set) {
    // Index walk: a registration made from inside a step cannot invalidate it.
    for (size_t i = 0; i < set.size();) {
        Member& m = set[i];
        if (m.isComponent && !m.owner) {
            m = set.back();
            set.pop_back();
            continue;
        }
        m.step->BatchUpdate();
        ++i;
    }
}

void UpdateManager::Add(Set& set, IBatchUpdate* member) {
    if (!member) return;
    for (const Member& m : set)
        if (m.step == member) return;
    auto* component = dynamic_cast<engine::Component*>(member);
    set.push_back({member, engine::Ref<engine::Component>(component), component != nullptr});
}

void UpdateManager::Remove(Set& set, IBatchUpdate* member) {
    auto it = std::find_if(set.begin(), set.end(), [member](const Member& m) { return m.step == member; });
    if (it == set.end()) return;
    *it = set.back();
    set.pop_back();
}

void UpdateManager::RegisterSlicedUpdate(IBatchUpdate* m) {
    Add(enemies_, m);
}
void UpdateManager::DeregisterSlicedUpdate(IBatchUpdate* m) {
    Remove(enemies_, m);
}
void UpdateManager::RegisterArrowSlicedUpdate(IBatchUpdate* m) {
    Add(projectiles_, m);
}
void UpdateManager::DeregisterArrowSlicedUpdate(IBatchUpdate* m) {
    Remove(projectiles_, m);
}

void UpdateManager::clearList() {
    enemies_.clear();
    projectiles_.clear();
}

}  // namespace game
