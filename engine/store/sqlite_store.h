#pragma once
// The save store on disk: a SQLite file in WAL mode with synchronous=FULL. Every write is its own
// transaction (a batch is one), durable the moment it returns, even if the process is killed right
// after. Besides the keys the file holds the marks of the pairs it shares with the outbox
// (store_partner.h); readers of the keys never see them.
#include <filesystem>
#include <memory>

#include "engine/store/key_value_store.h"

namespace engine {

class SqliteStore final : public KeyValueStore {
  public:
    // Opens or creates the store, creating parent folders, and checks that it can be written. A
    // file that is not a usable store is moved aside to <file>.corrupt-<UTC timestamp> (with its
    // -wal/-shm), one warning is logged and a fresh store is started; rows that break the table's
    // rules are damage of those keys only (they read as damaged values). Throws StoreError when the
    // store cannot be opened or written at all (a read-only file, a full disk, a locked file).
    static std::unique_ptr<SqliteStore> Open(const std::filesystem::path& file);
    // Opens an existing store for reading only: nothing is created, moved or written, so a store
    // in a read-only folder can be read. nullptr when there is no store yet (no file, or an empty
    // one); StoreError when the file is no usable store. Writes through it throw StoreError.
    static std::unique_ptr<SqliteStore> OpenReadOnly(const std::filesystem::path& file);
    ~SqliteStore() override;

    const std::filesystem::path& file() const { return file_; }

  protected:
    Found Load(std::string_view key) const override;
    std::vector<StoreEntry> LoadAll() const override;
    void Save(const std::vector<StoreEntry>& entries, const std::vector<uint64_t>& landed) override;
    void Clear() override;
    bool HasLanded(uint64_t token) const override;
    void ForgetLanded() override;
    std::string Label() const override { return "save store " + file_.string(); }

  private:
    struct Impl;
    SqliteStore(std::filesystem::path file, std::unique_ptr<Impl> impl);
    std::filesystem::path file_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
