#pragma once
// The persistent key-value store: 32-bit integers and texts by key.
//
// A key holds either an integer or a text, never both: writing an int to a text key (or the other
// way round) replaces the value and its kind. Reading a key as the other kind answers the fallback,
// exactly as if the key were absent, so a stored text never turns into a number by accident. A key
// whose stored value is of neither kind (damaged, or written by another program) exists but reads
// as the fallback, with one warning for that key.
//
// Writes are durable when they return, each its own transaction unless grouped by WriteTogether.
// What a write that cannot be made does is set by SetOnWriteFailure (default: it throws).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/store/store_error.h"

namespace engine {

class StorePartner;

using StoreValue = std::variant<int32_t, std::string>;

struct StoreEntry {
    std::string key;
    StoreValue value;
    bool operator==(const StoreEntry&) const = default;
};

class KeyValueStore {
  public:
    virtual ~KeyValueStore() = default;

    // Whether the key holds a value, of either kind or a damaged one.
    bool HasKey(std::string_view key) const { return Find(key).exists; }
    // The integer under key; the fallback when the key is absent or holds a text.
    int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
    // Stores an integer under key (replacing a text there).
    void SetInt(std::string_view key, int32_t value) { Put(key, StoreValue{value}); }
    // The text under key; the fallback when the key is absent or holds an integer.
    std::string GetString(std::string_view key, std::string_view fallback = "") const;
    // Stores a text under key (replacing an integer there).
    void SetString(std::string_view key, std::string_view value) { Put(key, StoreValue{std::string(value)}); }

    // Runs body. Every write made inside it (and the partner's records) lands in one transaction
    // when the outermost WriteTogether ends; reads inside see the writes already made. When body
    // throws, the writes made before the failure still land, as they would have one by one, and
    // the failure goes on to the caller.
    void WriteTogether(const std::function<void()>& body);

    // Removes every key (one transaction); throws StoreError when that cannot be done.
    void DeleteAll();
    // Every readable key with its value, sorted by key (byte order).
    std::vector<StoreEntry> Entries() const;
    // One JSON object of every key: integers as numbers, texts as strings. Bytes that are not
    // UTF-8 (in a key or a text) are shown as U+FFFD, so the object can always be printed.
    nlohmann::json ToJson() const;

    void SetOnWriteFailure(OnWriteFailure policy) { onFailure_ = policy; }
    // Whether writes (or the partner's records) are held in memory because they could not be made.
    bool HasUnsavedWrites() const;
    // Tries the held writes again; true when nothing is left unsaved.
    bool RetryUnsaved();

    // Joins the partner file (the analytics outbox, see store_partner.h): first finishes the pairs
    // a run that was killed left half-written, then lands the partner's records of every later
    // batch together with its writes. Throws StoreError when the unfinished pairs cannot be
    // finished. The partner must outlive the store's use of it.
    void JoinPartner(StorePartner& partner);

  protected:
    // A key as the backend holds it: absent; a value; or present with a value of an unknown kind.
    struct Found {
        bool exists = false;
        std::optional<StoreValue> value;
    };
    virtual Found Load(std::string_view key) const = 0;
    // Every key with a readable value, sorted by key.
    virtual std::vector<StoreEntry> LoadAll() const = 0;
    // Writes the entries and marks the tokens as landed, in one durable transaction. Throws
    // StoreError, and then nothing of it landed.
    virtual void Save(const std::vector<StoreEntry>& entries, const std::vector<uint64_t>& landed) = 0;
    // Removes every key and mark, in one transaction.
    virtual void Clear() = 0;
    virtual bool HasLanded(uint64_t token) const = 0;
    // Removes every landed mark.
    virtual void ForgetLanded() = 0;
    // Names the store in messages ("save store /path/store.db").
    virtual std::string Label() const = 0;

  private:
    Found Find(std::string_view key) const;
    void Put(std::string_view key, StoreValue value);
    // Lands what is held: the partner's paired records first, then the store's writes.
    void Commit();
    void Failed(const StoreError& e);

    // Writes not yet on disk: those of an open batch and those that failed.
    std::map<std::string, StoreValue, std::less<>> held_;
    // Tokens whose partner part landed while the store's part has not.
    std::vector<uint64_t> unlanded_;
    StorePartner* partner_ = nullptr;
    int depth_ = 0;
    OnWriteFailure onFailure_ = OnWriteFailure::Throw;
    bool failing_ = false;  // since the last failure nothing landed
    mutable std::set<std::string, std::less<>> damagedWarned_;
};

}  // namespace engine
