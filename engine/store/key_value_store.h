#pragma once
// The persistent key-value store: 32-bit integers and texts by key.
//
// A key holds either an integer or a text, never both: writing an int to a text key (or the other
// way round) replaces the value and its kind. Reading a key as the other kind answers the fallback,
// exactly as if the key were absent, so a stored text never turns into a number by accident.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/store/store_error.h"

namespace engine {

using StoreValue = std::variant<int32_t, std::string>;

struct StoreEntry {
    std::string key;
    StoreValue value;
    bool operator==(const StoreEntry&) const = default;
};

class KeyValueStore {
  public:
    virtual ~KeyValueStore() = default;

    // Whether the key holds a value of either kind.
    bool HasKey(std::string_view key) const { return Find(key).has_value(); }
    // The integer under key; the fallback when the key is absent or holds a text.
    int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
    // Stores an integer under key (replacing a text there); durable when it returns.
    void SetInt(std::string_view key, int32_t value) { Put(key, StoreValue{value}); }
    // The text under key; the fallback when the key is absent or holds an integer.
    std::string GetString(std::string_view key, std::string_view fallback = "") const;
    // Stores a text under key (replacing an integer there); durable when it returns.
    void SetString(std::string_view key, std::string_view value) { Put(key, StoreValue{std::string(value)}); }
    // Removes every key.
    virtual void DeleteAll() = 0;
    // Every key with its value, sorted by key (byte order).
    virtual std::vector<StoreEntry> Entries() const = 0;
    // One JSON object of every key: integers as numbers, texts as strings.
    nlohmann::json ToJson() const;

  protected:
    // The value under key, of either kind, or nothing.
    virtual std::optional<StoreValue> Find(std::string_view key) const = 0;
    // Stores the value under key, replacing what was there.
    virtual void Put(std::string_view key, StoreValue value) = 0;
};

}  // namespace engine
