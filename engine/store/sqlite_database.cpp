#include "engine/store/sqlite_database.h"

#include <sqlite3.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <system_error>

#include <spdlog/spdlog.h>

#include "engine/store/sqlite_write_fault.h"

namespace engine::sqlite {
namespace {

namespace fs = std::filesystem;

// Garbage, corruption and statements our schema cannot run mean "not a usable database"; the
// rest (locked, read-only, I/O, full disk) are failures the move-aside rule must not touch.
[[noreturn]] void Fail(sqlite3* db, int rc, std::string_view label) {
    const int primary = rc & 0xff;
    std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_ERROR)
        throw UnusableFile(reason);
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        reason += " (is another copy of the game running?)";
    throw StoreError(std::string(label) + ": " + reason);
}

// A file that does not even start like a database is refused before SQLite opens it, so SQLite
// never tries to recover it (or a -wal beside it) and the bytes stay as they were found.
void CheckHeader(const fs::path& file, std::string_view label) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (!fs::exists(status)) return;
    if (!fs::is_regular_file(status)) throw StoreError(std::string(label) + ": is not a file");
    if (fs::file_size(file, ec) == 0 && !ec) return;
    static constexpr char kHeader[] = "SQLite format 3";  // 16 bytes with the terminating zero
    std::array<char, sizeof kHeader> head{};
    std::ifstream in(file, std::ios::binary);
    if (!in) throw UnusableFile("file cannot be read");
    in.read(head.data(), head.size());
    if (in.gcount() != static_cast<std::streamsize>(head.size()) ||
        std::memcmp(head.data(), kHeader, head.size()) != 0)
        throw UnusableFile("file is not a database");
}

std::string UtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
    return buf;
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
    fs::path out = file;
    out += suffix;
    return out;
}

// A URI naming the file as one that nothing changes while it is open: SQLite then neither locks
// it nor looks for a log beside it. Everything but unreserved characters and '/' is escaped.
std::string ImmutableUri(const fs::path& file) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : fs::absolute(file).string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xf];
        }
    }
    return uri + "?immutable=1";
}

// Moves the file and its companions to <name>.corrupt-<stamp> (adding -2, -3... when any target
// exists) and answers the main file's new path.
fs::path MoveAside(const fs::path& file, std::string_view what) {
    const std::array<fs::path, 3> sources = {file, WithSuffix(file, "-wal"), WithSuffix(file, "-shm")};
    const std::string stamp = ".corrupt-" + UtcStamp();
    std::string suffix = stamp;
    for (int n = 2;; ++n) {
        bool taken = false;
        for (const fs::path& s : sources) taken = taken || Exists(WithSuffix(s, suffix));
        if (!taken) break;
        suffix = stamp + "-" + std::to_string(n);
    }
    for (const fs::path& s : sources) {
        if (!Exists(s)) continue;
        std::error_code ec;
        fs::rename(s, WithSuffix(s, suffix), ec);
        if (ec)
            throw StoreError(std::string(what) + " " + file.string() +
                             " is unreadable and could not be moved aside: " + ec.message());
    }
    return WithSuffix(file, suffix);
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql, std::string_view label) : label_(label) {
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &stmt_, nullptr);
    if (rc != SQLITE_OK) Fail(db, rc, label_);
}

Statement::Statement(Statement&& other) noexcept : stmt_(other.stmt_), label_(std::move(other.label_)) {
    other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = other.stmt_;
        label_ = std::move(other.label_);
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::Bind(int index, int64_t value) {
    if (int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK)
        Fail(sqlite3_db_handle(stmt_), rc, label_);
    return *this;
}

Statement& Statement::Bind(int index, double value) {
    if (int rc = sqlite3_bind_double(stmt_, index, value); rc != SQLITE_OK)
        Fail(sqlite3_db_handle(stmt_), rc, label_);
    return *this;
}

Statement& Statement::Bind(int index, std::string_view value) {
    const int rc =
        sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) Fail(sqlite3_db_handle(stmt_), rc, label_);
    return *this;
}

bool Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3* db = sqlite3_db_handle(stmt_);
    sqlite3_reset(stmt_);
    Fail(db, rc, label_);
}

void Statement::Run() {
    ResetOnExit reset{*this};
    while (Step()) {
    }
}

void Statement::Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool Statement::IsInteger(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_INTEGER;
}
bool Statement::IsText(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_TEXT;
}
bool Statement::IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}
int64_t Statement::ColumnInt(int column) const {
    return sqlite3_column_int64(stmt_, column);
}
double Statement::ColumnDouble(int column) const {
    return sqlite3_column_double(stmt_, column);
}

std::string Statement::ColumnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

Database::Database(const std::filesystem::path& file, std::string label, Access access)
    : label_(std::move(label)) {
    // A rollback journal beside the file holds the pages to put back first; only then does the
    // file need to look like a database (SQLite checks it after the rollback).
    if (!HoldsData(WithSuffix(file, "-journal"))) CheckHeader(file, label_);
    int flags = SQLITE_OPEN_NOMUTEX;
    std::string name = file.string();
    if (access == Access::ReadWrite) {
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    } else {
        if (!Exists(file)) throw StoreError(label_ + ": no such file");
        flags |= SQLITE_OPEN_READONLY;
        // Even a read-only connection to a WAL database creates the log and its index beside
        // the file. With no log there, nothing is pending, so the file alone is the database.
        if (HoldsData(WithSuffix(file, "-journal")) && !Exists(WithSuffix(file, "-wal"))) {
            scratch_ = RolledBackCopy(file);
            name = (scratch_ / file.filename()).string();
            flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_READWRITE;
        } else if (!Exists(WithSuffix(file, "-wal"))) {
            flags |= SQLITE_OPEN_URI;
            name = ImmutableUri(file);
        }
    }
    const int rc = sqlite3_open_v2(name.c_str(), &db_, flags, FaultLayerName());
    try {
        if (rc != SQLITE_OK) {
            if ((rc & 0xff) == SQLITE_CANTOPEN && Exists(file)) throw UnusableFile("file cannot be opened");
            Fail(db_, rc, label_);
        }
        sqlite3_busy_timeout(db_, 2000);
        CheckSound();
        if (!scratch_.empty() && !Prepare("SELECT 1 FROM sqlite_master").Step()) throw NothingStored();
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        RemoveScratch();
        throw;
    }
}

fs::path Database::RolledBackCopy(const fs::path& file) {
    std::string pattern = (fs::temp_directory_path() / "barrage-read-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw StoreError(label_ + ": no room to read it (" + std::strerror(errno) + ")");
    const fs::path dir = pattern;
    std::error_code ec;
    for (const char* suffix : {"", "-journal"}) {
        fs::copy_file(WithSuffix(file, suffix), dir / WithSuffix(file.filename(), suffix), ec);
        if (ec) {
            fs::remove_all(dir, ec);
            throw StoreError(label_ + ": cannot be read (" + ec.message() + ")");
        }
    }
    return dir;
}

void Database::RemoveScratch() noexcept {
    if (scratch_.empty()) return;
    std::error_code ec;
    fs::remove_all(scratch_, ec);
    scratch_.clear();
}

void Database::CheckSound() {
    // A row that breaks its table's rules (written by another program) is damage of that row only:
    // its reader treats the value as damaged. Anything else means the file cannot be trusted.
    Statement check = Prepare("PRAGMA quick_check");
    int brokenRows = 0;
    while (check.Step()) {
        const std::string line = check.ColumnText(0);
        if (line == "ok") return;
        if (line.rfind("CHECK constraint failed in ", 0) == 0 || line.rfind("NULL value in ", 0) == 0)
            ++brokenRows;
        else
            throw UnusableFile("damaged: " + line);
    }
    if (brokenRows > 0)
        spdlog::warn("{}: {} row(s) break the table's rules; their values read as damaged", label_,
                     brokenRows);
}

Database::~Database() {
    sqlite3_close_v2(db_);
    RemoveScratch();
}

void Database::EnableDurableWrites() {
    {
        Statement mode = Prepare("PRAGMA journal_mode=WAL");
        if (!mode.Step() || mode.ColumnText(0) != "wal")
            throw StoreError(label_ + ": cannot use a write-ahead log in this folder");
    }
    Exec("PRAGMA synchronous=FULL");
    if (sqlite3_db_readonly(db_, "main") == 1) throw StoreError(label_ + ": the file may not be written");
    // Setting the header's version to what it is makes a real, durable commit of one page.
    int64_t version = 0;
    {
        Statement read = Prepare("PRAGMA user_version");
        if (read.Step()) version = read.ColumnInt(0);
    }
    Transaction probe(*this);
    Exec("PRAGMA user_version=" + std::to_string(version));
    probe.Commit();
}

void Database::Begin() {
    Exec("BEGIN IMMEDIATE");
}

void Database::Commit() {
    try {
        Exec("COMMIT");
    } catch (...) {
        Rollback();
        throw;
    }
}

void Database::Rollback() noexcept {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Database::Exec(std::string_view sql) {
    const std::string text(sql);
    if (int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
        Fail(db_, rc, label_);
}

bool HoldsData(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    // A path that is no regular file (a folder) counts as holding something, so that opening it
    // reports what it is instead of passing it over.
    if (ec) return Exists(file);
    return size > 0;
}

void OpenRecovering(const std::filesystem::path& file, std::string_view what,
                    const std::function<void()>& open) {
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    if (ec)
        throw StoreError("cannot create the folder " + file.parent_path().string() + " for the " +
                         std::string(what) + ": " + ec.message());
    std::string reason;
    try {
        open();
        return;
    } catch (const UnusableFile& e) {
        reason = e.what();
    }
    if (!Exists(file)) throw StoreError(std::string(what) + " " + file.string() + ": " + reason);
    const fs::path aside = MoveAside(file, what);
    spdlog::warn("{} {} was unreadable ({}); kept it as {} and started a new one", what, file.string(),
                 reason, aside.string());
    try {
        open();
    } catch (const UnusableFile& e) {
        throw StoreError(std::string(what) + " " + file.string() + " cannot be started afresh: " + e.what());
    }
}

}  // namespace engine::sqlite
