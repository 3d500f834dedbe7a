#include "engine/core/identity.h"

#include <algorithm>
#include <vector>

#include "engine/core/type_registry.h"

namespace engine {
namespace {

// Slot table shared by the process. Generations only grow; dead slots are reused.
struct SlotTable {
    std::vector<uint32_t> generations{0};
    std::vector<uint32_t> freeSlots;
};

SlotTable& Slots() {
    static SlotTable table;
    return table;
}

}  // namespace

Identity::Identity() {
    SlotTable& t = Slots();
    if (!t.freeSlots.empty()) {
        slot_ = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        slot_ = static_cast<uint32_t>(t.generations.size());
        t.generations.push_back(1);
    }
    generation_ = t.generations[slot_];
}

Identity::Identity(const Identity&) : Identity() {}

Identity::~Identity() {
    Kill();
    Slots().freeSlots.push_back(slot_);
}

void Identity::Kill() {
    if (!alive_) return;
    alive_ = false;
    ++Slots().generations[slot_];
}

bool Identity::IsAlive(uint32_t slot, uint32_t generation) {
    const SlotTable& t = Slots();
    return slot < t.generations.size() && t.generations[slot] == generation;
}

void CopyScope::Gone(const detail::RefBase* ref) {
    std::erase(active_->copied_, ref);
}

namespace detail {

void RefBase::Retarget(const RemapTable& table) {
    if (!ptr_) return;
    const RemapTable::Entry* e = table.FindIdentity(slot_, generation_);
    if (!e) return;
    // The copy has the original's own type, so the target type's part of it sits at the same
    // distance from its identity as in the original: the handle can follow without knowing it.
    const auto target = reinterpret_cast<std::uintptr_t>(ptr_);
    const auto from = reinterpret_cast<std::uintptr_t>(e->original);
    const auto to = reinterpret_cast<std::uintptr_t>(static_cast<const Identity*>(e->copy));
    ptr_ = reinterpret_cast<void*>(target - from + to);
    slot_ = e->copy->slot();
    generation_ = e->copy->generation();
}

}  // namespace detail
}  // namespace engine
