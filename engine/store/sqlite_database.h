#pragma once
// A thin RAII layer over SQLite shared by the save store and the analytics outbox: a connection
// set up for durable writes, prepared statements, and opening with the move-aside rule for files
// that are not usable databases. Only the opaque handle types are named here; the SQLite header
// stays inside the .cpp files.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/store/store_error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine::sqlite {

// The file holds no usable database of ours (garbage, corruption, a schema we cannot use). While
// opening, OpenRecovering turns it into a move-aside and a fresh start; later it is a StoreError
// like any other. The message is the bare reason ("file is not a database").
class UnusableFile : public StoreError {
  public:
    using StoreError::StoreError;
};

// A read-only opening found nothing stored yet: the file's first transaction (its creation) was
// cut short, and rolling it back leaves no database.
class NothingStored : public std::runtime_error {
  public:
    NothingStored() : std::runtime_error("nothing stored yet") {}
};

class Statement {
  public:
    Statement() = default;
    Statement(sqlite3* db, std::string_view sql, std::string_view label);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();

    // Binds a parameter (1-based); the text is copied.
    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, double value);
    Statement& Bind(int index, std::string_view value);
    // Advances: true while a row is ready, false when done. Throws StoreError on failure.
    bool Step();
    // Steps to the end and resets: one write in its own transaction.
    void Run();
    // Resets for the next use and clears the bindings.
    void Reset();

    bool IsInteger(int column) const;
    bool IsText(int column) const;
    bool IsNull(int column) const;
    int64_t ColumnInt(int column) const;
    double ColumnDouble(int column) const;
    std::string ColumnText(int column) const;

  private:
    sqlite3_stmt* stmt_ = nullptr;
    std::string label_;
};

// Resets a statement that is read row by row when the reading scope ends, however it ends.
struct ResetOnExit {
    Statement& statement;
    ~ResetOnExit() { statement.Reset(); }
};

enum class Access {
    ReadWrite,  // opens, creating the file when missing
    ReadOnly,   // reads an existing file and writes nothing, not even beside it; writes fail
};

class Database {
  public:
    // Opens the file and checks it is a sound database, changing nothing in it. Throws
    // UnusableFile for garbage or corruption, StoreError for anything else. Read-only opening
    // works in a read-only folder: without a write-ahead log beside it the file is read as it is,
    // with one the log's companions are used as they are. A rollback journal beside it (a kill
    // in the middle of a transaction before the log was used) is rolled back on a private copy,
    // so the file reads as the next writer will find it; NothingStored when that is nothing.
    Database(const std::filesystem::path& file, std::string label, Access access = Access::ReadWrite);
    Database(Database&&) = delete;
    ~Database();

    // Switches to WAL with synchronous=FULL: from here each committed write is durable. Call it
    // once the schema is known to fit, so that an unusable file is moved aside as it was found.
    // Then makes one write that changes nothing, so that a file that cannot be written (read-only,
    // or a full disk) fails here, at start, with a StoreError, and not in the middle of play.
    void EnableDurableWrites();
    // Starts a write transaction (taking the write lock at once).
    void Begin();
    // Commits the transaction started by Begin; throws StoreError, and then it is rolled back.
    void Commit();
    // Rolls back the open transaction, if any; never throws.
    void Rollback() noexcept;
    // Runs one or more statements with no results.
    void Exec(std::string_view sql);
    Statement Prepare(std::string_view sql) const { return Statement(db_, sql, label_); }
    const std::string& label() const { return label_; }

  private:
    // Throws UnusableFile unless the file is sound, rows that break their table's rules apart.
    void CheckSound();
    // A private folder holding copies of the file and its rollback journal.
    std::filesystem::path RolledBackCopy(const std::filesystem::path& file);
    void RemoveScratch() noexcept;

    sqlite3* db_ = nullptr;
    std::string label_;
    // The private copy a read-only opening rolled back, removed with the connection.
    std::filesystem::path scratch_;
};

// A write transaction that is rolled back unless committed.
class Transaction {
  public:
    explicit Transaction(Database& db) : db_(db) { db_.Begin(); }
    Transaction(const Transaction&) = delete;
    ~Transaction() {
        if (!done_) db_.Rollback();
    }
    void Commit() {
        done_ = true;
        db_.Commit();
    }

  private:
    Database& db_;
    bool done_ = false;
};

// Whether the file exists and is not empty: a missing or empty file holds no database yet.
bool HoldsData(const std::filesystem::path& file);

// Runs open(), which builds the caller's database state from `file` and throws UnusableFile when
// the file is no usable database. In that case the file and its -wal/-shm companions are moved
// aside to <name>.corrupt-<UTC timestamp> (never over an existing file), one warning naming both
// is logged, and open() runs once more on a fresh file. `what` names the file in messages
// ("save store"). Throws StoreError when the file cannot be recovered.
void OpenRecovering(const std::filesystem::path& file, std::string_view what,
                    const std::function<void()>& open);

}  // namespace engine::sqlite
