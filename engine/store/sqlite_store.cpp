#include "engine/store/sqlite_store.h"

#include <limits>

#include <spdlog/spdlog.h>

#include "engine/store/sqlite_database.h"

namespace engine {
namespace {

// One row per key: exactly one of the two value columns is set, which says the key's kind.
constexpr std::string_view kSchema = R"(
CREATE TABLE IF NOT EXISTS entries (
    key TEXT PRIMARY KEY NOT NULL,
    int_value INTEGER,
    text_value TEXT,
    CHECK ((int_value IS NULL) <> (text_value IS NULL))
);)";

// Tokens of the pairs whose store part landed, until the outbox has forgotten their intents.
constexpr std::string_view kPairSchema = R"(
CREATE TABLE IF NOT EXISTS landed_pairs (
    token INTEGER PRIMARY KEY NOT NULL
);)";

}  // namespace

struct SqliteStore::Impl {
    // A table of another shape makes a statement fail to prepare: the file is then unusable and
    // still untouched, as nothing is created beside a table of ours before its statements prepared,
    // and durable writes are switched on only after that.
    Impl(const std::filesystem::path& file, sqlite::Access access)
        : db(file, "save store " + file.string(), access), writable(access == sqlite::Access::ReadWrite) {
        if (writable) db.Exec(kSchema);
        find = db.Prepare("SELECT int_value, text_value FROM entries WHERE key = ?1");
        all = db.Prepare("SELECT key, int_value, text_value FROM entries ORDER BY key");
        if (!writable) return;
        putInt = db.Prepare(
            "INSERT INTO entries(key, int_value, text_value) VALUES(?1, ?2, NULL) "
            "ON CONFLICT(key) DO UPDATE SET int_value = excluded.int_value, text_value = NULL");
        putText = db.Prepare(
            "INSERT INTO entries(key, int_value, text_value) VALUES(?1, NULL, ?2) "
            "ON CONFLICT(key) DO UPDATE SET int_value = NULL, text_value = excluded.text_value");
        clear = db.Prepare("DELETE FROM entries");
        db.Exec(kPairSchema);
        land = db.Prepare("INSERT OR IGNORE INTO landed_pairs(token) VALUES(?1)");
        landed = db.Prepare("SELECT 1 FROM landed_pairs WHERE token = ?1");
        forget = db.Prepare("DELETE FROM landed_pairs");
        db.EnableDurableWrites();
    }

    // Reads the value columns at `first` of the current row; nothing for a value we never write
    // (a number outside 32 bits, a real, a blob, both columns or neither).
    static std::optional<StoreValue> ValueAt(const sqlite::Statement& s, int first) {
        const bool isInt = s.IsInteger(first);
        const bool isText = s.IsText(first + 1);
        if (isInt && !s.IsNull(first + 1)) return std::nullopt;
        if (isText && !s.IsNull(first)) return std::nullopt;
        if (isInt) {
            const int64_t v = s.ColumnInt(first);
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
                return std::nullopt;
            return StoreValue{static_cast<int32_t>(v)};
        }
        if (isText) return StoreValue{s.ColumnText(first + 1)};
        return std::nullopt;
    }

    void RequireWritable() const {
        if (!writable) throw StoreError(db.label() + ": opened for reading only");
    }

    // Declared first: destroyed last, after the statements are finalised.
    sqlite::Database db;
    bool writable;
    mutable sqlite::Statement find;
    mutable sqlite::Statement all;
    sqlite::Statement putInt;
    sqlite::Statement putText;
    sqlite::Statement clear;
    sqlite::Statement land;
    mutable sqlite::Statement landed;
    sqlite::Statement forget;
};

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::filesystem::path& file) {
    std::unique_ptr<Impl> impl;
    sqlite::OpenRecovering(file, "save store",
                           [&] { impl = std::make_unique<Impl>(file, sqlite::Access::ReadWrite); });
    return std::unique_ptr<SqliteStore>(new SqliteStore(file, std::move(impl)));
}

std::unique_ptr<SqliteStore> SqliteStore::OpenReadOnly(const std::filesystem::path& file) {
    if (!sqlite::HoldsData(file)) return nullptr;
    try {
        auto impl = std::make_unique<Impl>(file, sqlite::Access::ReadOnly);
        return std::unique_ptr<SqliteStore>(new SqliteStore(file, std::move(impl)));
    } catch (const sqlite::NothingStored&) {
        return nullptr;
    } catch (const sqlite::UnusableFile& e) {
        throw StoreError("save store " + file.string() + " cannot be read (" + e.what() + ")");
    }
}

SqliteStore::SqliteStore(std::filesystem::path file, std::unique_ptr<Impl> impl)
    : file_(std::move(file)), impl_(std::move(impl)) {}

SqliteStore::~SqliteStore() = default;

KeyValueStore::Found SqliteStore::Load(std::string_view key) const {
    sqlite::Statement& s = impl_->find;
    sqlite::ResetOnExit reset{s};
    s.Bind(1, key);
    if (!s.Step()) return {};
    return {true, Impl::ValueAt(s, 0)};
}

std::vector<StoreEntry> SqliteStore::LoadAll() const {
    std::vector<StoreEntry> out;
    sqlite::Statement& s = impl_->all;
    sqlite::ResetOnExit reset{s};
    while (s.Step()) {
        std::string key = s.ColumnText(0);
        if (std::optional<StoreValue> v = Impl::ValueAt(s, 1))
            out.push_back({std::move(key), std::move(*v)});
        else
            spdlog::warn("{}: key '{}' holds a value of an unknown kind; skipped", Label(), key);
    }
    return out;
}

void SqliteStore::Save(const std::vector<StoreEntry>& entries, const std::vector<uint64_t>& landed) {
    impl_->RequireWritable();
    sqlite::Transaction t(impl_->db);
    for (const StoreEntry& e : entries) {
        if (const auto* i = std::get_if<int32_t>(&e.value))
            impl_->putInt.Bind(1, e.key).Bind(2, static_cast<int64_t>(*i)).Run();
        else
            impl_->putText.Bind(1, e.key).Bind(2, std::get<std::string>(e.value)).Run();
    }
    for (uint64_t token : landed) impl_->land.Bind(1, static_cast<int64_t>(token)).Run();
    t.Commit();
}

void SqliteStore::Clear() {
    impl_->RequireWritable();
    sqlite::Transaction t(impl_->db);
    impl_->clear.Run();
    impl_->forget.Run();
    t.Commit();
}

bool SqliteStore::HasLanded(uint64_t token) const {
    if (!impl_->writable) return false;
    sqlite::Statement& s = impl_->landed;
    sqlite::ResetOnExit reset{s};
    s.Bind(1, static_cast<int64_t>(token));
    return s.Step();
}

void SqliteStore::ForgetLanded() {
    impl_->RequireWritable();
    impl_->forget.Run();
}

}  // namespace engine
