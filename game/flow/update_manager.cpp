#include "game/flow/update_manager.h"

#include <algorithm>

#include "engine/core/type_registry.h"
#include "game/weapons/arrows_manager.h"
#include "game/weapons/grenade_manager.h"

namespace game {
namespace {
// A level's enemies, those its generators add included.
constexpr size_t kEnemiesAhead = 256;
// The player's arrow and grenade pools: a pooled projectile joins once (joining again keeps its
// one entry) and stays until the next level.
constexpr size_t kProjectilesAhead =
    static_cast<size_t>(ArrowsManager::kPoolSize + GrenadeManager::kPoolSize);
const engine::Registration<UpdateManager> kRegistration("UpdateManager");
}  // namespace

void UpdateManager::Wake() {
    instance_ = this;
    clearList();
    // Room for every member a level can have, so a first launch or a new enemy mid-fight does
    // not grow a set.
    enemies_.members.reserve(kEnemiesAhead);
    projectiles_.members.reserve(kProjectilesAhead);
}

void UpdateManager::OnDestroy() {
    if (instance_ == this) instance_ = nullptr;
}

// A failure inside a member's step is not caught here: it ends this frame's pass and reaches the
// engine's handling of failures in frame calls.
void UpdateManager::Frame() {
    if (!enemies_.members.empty()) Step(enemies_);
    if (!projectiles_.members.empty()) Step(projectiles_);
}

void UpdateManager::Step(Set& set) {
    // Ends the walk however the pass ends (a failing step included) and drops the marked members.
    struct Walk {
        Set& set;
        explicit Walk(Set& s) : set(s) { ++set.walking; }
        ~Walk() {
            if (--set.walking == 0) set.Compact();
        }
    } walk(set);
    // Index walk: a registration made from inside a step appends and cannot invalidate it.
    for (size_t i = 0; i < set.members.size(); ++i) {
        Member& m = set.members[i];
        if (m.removed) continue;
        if (m.isComponent && !m.owner) {
            m.removed = true;
            set.holes = true;
            continue;
        }
        m.step->BatchUpdate();
    }
}

size_t UpdateManager::Set::Count() const {
    return static_cast<size_t>(std::count_if(members.begin(), members.end(), [](const Member& m) {
        return !m.removed && (!m.isComponent || m.owner);
    }));
}

void UpdateManager::Set::Compact() {
    if (!holes) return;
    holes = false;
    std::erase_if(members, [](const Member& m) { return m.removed; });
}

void UpdateManager::Add(Set& set, IBatchUpdate* member) {
    if (!member) return;
    auto* component = dynamic_cast<engine::Component*>(member);
    for (Member& m : set.members)
        if (m.step == member) {
            // Taken out and back in during one walk, it keeps its place; the handle is refreshed
            // in case a destroyed member's memory now holds this one.
            m.owner.Reset(component);
            m.removed = false;
            return;
        }
    set.members.push_back({member, engine::Ref<engine::Component>(component), component != nullptr});
}

void UpdateManager::Remove(Set& set, IBatchUpdate* member) {
    auto it = std::find_if(set.members.begin(), set.members.end(),
                           [member](const Member& m) { return m.step == member; });
    if (it == set.members.end()) return;
    if (set.walking > 0) {
        it->removed = true;
        set.holes = true;
    } else {
        set.members.erase(it);
    }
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
    for (Set* set : {&enemies_, &projectiles_}) {
        if (set->walking > 0) {
            for (Member& m : set->members) m.removed = true;
            set->holes = !set->members.empty();
        } else {
            set->members.clear();
            set->holes = false;
        }
    }
}

}  // namespace game
