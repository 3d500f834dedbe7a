#pragma once
// A key-value store held in memory only, for tests and tools; gone with the object.
#include <functional>
#include <map>

#include "engine/store/key_value_store.h"

namespace engine {

class MemoryStore final : public KeyValueStore {
  public:
    void DeleteAll() override { values_.clear(); }
    std::vector<StoreEntry> Entries() const override;

  protected:
    std::optional<StoreValue> Find(std::string_view key) const override;
    void Put(std::string_view key, StoreValue value) override;

  private:
    std::map<std::string, StoreValue, std::less<>> values_;
};

}  // namespace engine
