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

}  // namespace

struct SqliteStore::Impl {
    // A table of another shape makes a statement fail to prepare: the file is then unusable and
    // still untouched, as durable writes are switched on only after that.
    Impl(const std::filesystem::path& file, sqlite::Access access)
        : db(file, "save store " + file.string(), access) {
        if (access == sqlite::Access::ReadWrite) db.Exec(kSchema);
        find = db.Prepare("SELECT int_value, text_value FROM entries WHERE key = ?1");
        putInt = db.Prepare(
            "INSERT INTO entries(key, int_value, text_value) VALUES(?1, ?2, NULL) "
            "ON CONFLICT(key) DO UPDATE SET int_value = excluded.int_value, text_value = NULL");
        putText = db.Prepare(
            "INSERT INTO entries(key, int_value, text_value) VALUES(?1, NULL, ?2) "
            "ON CONFLICT(key) DO UPDATE SET int_value = NULL, text_value = excluded.text_value");
        all = db.Prepare("SELECT key, int_value, text_value FROM entries ORDER BY key");
        clear = db.Prepare("DELETE FROM entries");
        if (access == sqlite::Access::ReadWrite) db.EnableDurableWrites();
    }

    // Reads the value columns at `first` of the current row; nothing for a value we never write
    // (a number outside 32 bits, a real, a blob), which reads as absent.
    static std::optional<StoreValue> ValueAt(const sqlite::Statement& s, int first) {
        if (s.IsInteger(first)) {
            const int64_t v = s.ColumnInt(first);
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
                return std::nullopt;
            return StoreValue{static_cast<int32_t>(v)};
        }
        if (s.IsText(first + 1)) return StoreValue{s.ColumnText(first + 1)};
        return std::nullopt;
    }

    // Declared first: destroyed last, after the statements are finalised.
    sqlite::Database db;
    mutable sqlite::Statement find;
    sqlite::Statement putInt;
    sqlite::Statement putText;
    mutable sqlite::Statement all;
    sqlite::Statement clear;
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
    } catch (const sqlite::UnusableFile& e) {
        throw StoreError("save store " + file.string() + " cannot be read (" + e.what() + ")");
    }
}

SqliteStore::SqliteStore(std::filesystem::path file, std::unique_ptr<Impl> impl)
    : file_(std::move(file)), impl_(std::move(impl)) {}

SqliteStore::~SqliteStore() = default;

void SqliteStore::DeleteAll() {
    impl_->clear.Run();
}

std::vector<StoreEntry> SqliteStore::Entries() const {
    std::vector<StoreEntry> out;
    sqlite::Statement& s = impl_->all;
    sqlite::ResetOnExit reset{s};
    while (s.Step()) {
        std::string key = s.ColumnText(0);
        if (std::optional<StoreValue> v = Impl::ValueAt(s, 1))
            out.push_back({std::move(key), std::move(*v)});
        else
            spdlog::warn("save store {}: key '{}' holds a value of an unknown kind; skipped", file_.string(),
                         key);
    }
    return out;
}

std::optional<StoreValue> SqliteStore::Find(std::string_view key) const {
    sqlite::Statement& s = impl_->find;
    sqlite::ResetOnExit reset{s};
    s.Bind(1, key);
    if (!s.Step()) return std::nullopt;
    return Impl::ValueAt(s, 0);
}

void SqliteStore::Put(std::string_view key, StoreValue value) {
    if (const auto* i = std::get_if<int32_t>(&value))
        impl_->putInt.Bind(1, key).Bind(2, static_cast<int64_t>(*i)).Run();
    else
        impl_->putText.Bind(1, key).Bind(2, std::get<std::string>(value)).Run();
}

}  // namespace engine
