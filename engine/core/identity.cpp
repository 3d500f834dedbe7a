#include "engine/core/identity.h"

#include <vector>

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

}  // namespace engine
