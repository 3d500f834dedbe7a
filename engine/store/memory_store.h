#pragma once
// A key-value store held in memory only, for tests and tools; gone with the object.
#include <functional>
#include <map>
#include <set>

#include "engine/store/key_value_store.h"

namespace engine {

class MemoryStore final : public KeyValueStore {
  public:
    // While set, every write throws StoreError as a full disk would, and nothing of it lands.
    void SetFailWrites(bool fail) { failWrites_ = fail; }
    // How many transactions have landed (a batch is one).
    int transactions() const { return transactions_; }

  protected:
    Found Load(std::string_view key) const override;
    std::vector<StoreEntry> LoadAll() const override;
    void Save(const std::vector<StoreEntry>& entries, const std::vector<uint64_t>& landed) override;
    void Clear() override;
    bool HasLanded(uint64_t token) const override { return landed_.count(token) != 0; }
    void ForgetLanded() override { landed_.clear(); }
    std::string Label() const override { return "memory store"; }

  private:
    std::map<std::string, StoreValue, std::less<>> values_;
    std::set<uint64_t> landed_;
    bool failWrites_ = false;
    int transactions_ = 0;
};

}  // namespace engine
