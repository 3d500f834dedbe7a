/*
 * Answers look-ups by type from kept lists and keeps those lists in step with the live components.
 * MembershipOf casts one component of a concrete type against each list and stores the offsets,
 * which List and Add then use to make entries without casting again. Removal takes two steps:
 * Removed marks the lists, and Compact drops the dead entries, which it must do while the
 * components' memory still exists.
 */
#include "engine/core/component_index.h"

#include <algorithm>

namespace engine {

namespace {
// Signed, because the other type may sit before the Component part: a component at 0x1010 seen as
// an interface at 0x1000 gives -16.
std::ptrdiff_t OffsetOf(Component* c, void* as) {
    return static_cast<std::ptrdiff_t>(reinterpret_cast<std::uintptr_t>(as) -
                                       reinterpret_cast<std::uintptr_t>(c));
}
void* At(Component* c, std::ptrdiff_t offset) {
    return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(c) + static_cast<std::uintptr_t>(offset));
}
}  // namespace

const std::vector<ComponentIndex::Entry>& ComponentIndex::List(std::type_index type, Cast cast,
                                                               const std::vector<Component*>& live) {
    if (auto it = byType_.find(type); it != byType_.end()) return lists_[it->second]->entries;
    const size_t number = lists_.size();
    lists_.push_back(std::make_unique<TypeList>(TypeList{cast, {}, false}));
    byType_.emplace(type, number);
    // Once, for this type: every concrete type's membership is brought up to date on the way.
    for (Component* c : live)
        if (c->alive()) MembershipOf(*c);
    for (Component* c : live) {
        if (!c->alive()) continue;
        // The pass above made an entry for each living component's type, so at() finds one.
        const Membership& m = byConcreteType_.at(typeid(*c));
        for (const Membership::In& in : m.lists)
            if (in.list == number) lists_[number]->entries.push_back({c, At(c, in.offset)});
    }
    return lists_[number]->entries;
}

ComponentIndex::Membership& ComponentIndex::MembershipOf(Component& c) {
    Membership& m = byConcreteType_[typeid(c)];
    // Whether a concrete type is a list's type is the same for all its components: test one.
    for (; m.checked < lists_.size(); ++m.checked)
        if (void* as = lists_[m.checked]->cast(&c)) m.lists.push_back({m.checked, OffsetOf(&c, as)});
    return m;
}

void ComponentIndex::Add(Component& c) {
    for (const Membership::In& in : MembershipOf(c).lists)
        lists_[in.list]->entries.push_back({&c, At(&c, in.offset)});
}

void ComponentIndex::Removed(const Component& c) {
    auto it = byConcreteType_.find(typeid(c));
    if (it == byConcreteType_.end()) return;
    for (const Membership::In& in : it->second.lists) lists_[in.list]->holes = true;
}

void ComponentIndex::Compact() {
    for (auto& list : lists_) {
        if (!list->holes) continue;
        list->holes = false;
        std::erase_if(list->entries, [](const Entry& e) { return !e.component->alive(); });
    }
}

void ComponentIndex::Clear() {
    // The lists and memberships themselves stay, so components added later still find their
    // places.
    for (auto& list : lists_) {
        list->entries.clear();
        list->holes = false;
    }
}

}  // namespace engine
