#pragma once
// The save store on disk: a SQLite file in WAL mode with synchronous=FULL. Every write is its own
// transaction, so a value is durable the moment SetInt or SetString returns, even if the process
// is killed right after.
#include <filesystem>
#include <memory>

#include "engine/store/key_value_store.h"

namespace engine {

class SqliteStore final : public KeyValueStore {
  public:
    // Opens or creates the store, creating parent folders. A file that is not a usable store is
    // moved aside to <file>.corrupt-<UTC timestamp> (with its -wal/-shm), one warning is logged and
    // a fresh store is started. Throws StoreError when the store cannot be opened at all.
    static std::unique_ptr<SqliteStore> Open(const std::filesystem::path& file);
    // Opens an existing store for reading only: nothing is created, moved or written, so a store
    // in a read-only folder can be read. nullptr when there is no store yet (no file, or an empty
    // one); StoreError when the file is no usable store. Writes through it throw StoreError.
    static std::unique_ptr<SqliteStore> OpenReadOnly(const std::filesystem::path& file);
    ~SqliteStore() override;

    // Removes every key (one transaction).
    void DeleteAll() override;
    std::vector<StoreEntry> Entries() const override;
    const std::filesystem::path& file() const { return file_; }

  protected:
    std::optional<StoreValue> Find(std::string_view key) const override;
    // Throws StoreError when the write fails; nothing is reported as saved that was not.
    void Put(std::string_view key, StoreValue value) override;

  private:
    struct Impl;
    SqliteStore(std::filesystem::path file, std::unique_ptr<Impl> impl);
    std::filesystem::path file_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
