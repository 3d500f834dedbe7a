/*
 * Serves the store from a sorted map and a set of landed tokens, so LoadAll comes out in key
 * order. Save and Clear test the failure switch before touching anything, which keeps a refused
 * transaction from landing in part.
 */
#include "engine/store/memory_store.h"

namespace engine {

KeyValueStore::Found MemoryStore::Load(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return {};
    return {true, it->second};
}

std::vector<StoreEntry> MemoryStore::LoadAll() const {
    std::vector<StoreEntry> out;
    out.reserve(values_.size());
    for (const auto& [key, value] : values_) out.push_back({key, value});
    return out;
}

void MemoryStore::Save(const std::vector<StoreEntry>& entries, const std::vector<uint64_t>& landed) {
    if (failWrites_) throw StoreError(Label() + ": database or disk is full");
    for (const StoreEntry& e : entries) values_.insert_or_assign(e.key, e.value);
    // A token sent twice is held once.
    landed_.insert(landed.begin(), landed.end());
    ++transactions_;
}

void MemoryStore::Clear() {
    if (failWrites_) throw StoreError(Label() + ": database or disk is full");
    values_.clear();
    landed_.clear();
    ++transactions_;
}

}  // namespace engine
