/*
 * Stores SDK calls in an SQLite table, passing each through an in-memory queue first. An ordinary
 * call is written at once, but a paired one waits, and holds back those behind it, until it is
 * landed, released or dropped. Landing writes the queue and the intended store writes in one
 * transaction; Settle later deletes those intents, and OpenIntents lists the ones still there.
 * Calls leave the queue after their commit, so with failures not set to throw, a failed write is
 * tried again at the next flush.
 */
#include "engine/sdk/outbox.h"

#include <algorithm>
#include <ostream>

#include <spdlog/spdlog.h>

#include "engine/store/sqlite_database.h"

namespace engine {
namespace {

constexpr std::string_view kSchema = R"(
CREATE TABLE IF NOT EXISTS calls (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    sdk TEXT NOT NULL,
    call TEXT NOT NULL,
    args TEXT NOT NULL,
    at REAL NOT NULL
);)";

// The intents of pairs with the save store: the store writes of each token, until forgotten.
constexpr std::string_view kPairSchema = R"(
CREATE TABLE IF NOT EXISTS pair_writes (
    token INTEGER NOT NULL,
    key TEXT NOT NULL,
    int_value INTEGER,
    text_value TEXT
);)";

}  // namespace

struct Outbox::Impl {
    // A table of another shape makes a statement fail to prepare: the file is then unusable and
    // still untouched, as nothing is created beside a table of ours before its statements prepared,
    // and durable writes are switched on only after that.
    Impl(const std::filesystem::path& file, sqlite::Access access)
        : db(file, "analytics outbox " + file.string(), access),
          writable(access == sqlite::Access::ReadWrite) {
        if (writable) db.Exec(kSchema);
        // Prepared for read-only files too: preparing checks that the table has these columns, and
        // it fails if the table is absent, as nothing is created in that mode.
        append = db.Prepare("INSERT INTO calls(sdk, call, args, at) VALUES(?1, ?2, ?3, ?4)");
        all = db.Prepare("SELECT sdk, call, args, at FROM calls ORDER BY id");
        // The remaining statements stay unprepared when reading only, so whatever uses them must
        // first check writable.
        if (!writable) return;
        db.Exec(kPairSchema);
        intend =
            db.Prepare("INSERT INTO pair_writes(token, key, int_value, text_value) VALUES(?1, ?2, ?3, ?4)");
        intendText =
            db.Prepare("INSERT INTO pair_writes(token, key, int_value, text_value) VALUES(?1, ?2, NULL, ?3)");
        settle = db.Prepare("DELETE FROM pair_writes WHERE token = ?1");
        intents = db.Prepare("SELECT token, key, int_value, text_value FROM pair_writes ORDER BY rowid");
        db.EnableDurableWrites();
    }

    void RequireWritable() const {
        if (!writable) throw StoreError(db.label() + ": opened for reading only");
    }
    void Append(const Pending& p) {
        append.Bind(1, p.sdk).Bind(2, p.call).Bind(3, p.args).Bind(4, p.at).Run();
    }

    sqlite::Database db;  // declared first: closed after the statements are finalised
    bool writable;
    sqlite::Statement append;
    // Mutable because stepping a statement changes it, while Read is const.
    mutable sqlite::Statement all;
    sqlite::Statement intend;
    sqlite::Statement intendText;
    sqlite::Statement settle;
    mutable sqlite::Statement intents;
};

std::shared_ptr<Outbox> Outbox::Open(const std::filesystem::path& file, std::function<double()> clock) {
    std::unique_ptr<Impl> impl;
    sqlite::OpenRecovering(file, "analytics outbox",
                           [&] { impl = std::make_unique<Impl>(file, sqlite::Access::ReadWrite); });
    return std::shared_ptr<Outbox>(new Outbox(file, std::move(clock), std::move(impl)));
}

// Answers null when nothing is stored, whether that shows before or during opening; an unusable
// file is an error instead. There is no clock.
std::shared_ptr<Outbox> Outbox::OpenReadOnly(const std::filesystem::path& file) {
    if (!sqlite::HoldsData(file)) return nullptr;
    try {
        auto impl = std::make_unique<Impl>(file, sqlite::Access::ReadOnly);
        return std::shared_ptr<Outbox>(new Outbox(file, {}, std::move(impl)));
    } catch (const sqlite::NothingStored&) {
        return nullptr;
    } catch (const sqlite::UnusableFile& e) {
        throw StoreError("analytics outbox " + file.string() + " cannot be read (" + e.what() + ")");
    }
}

Outbox::Outbox(std::filesystem::path file, std::function<double()> clock, std::unique_ptr<Impl> impl)
    : file_(std::move(file)), clock_(std::move(clock)), impl_(std::move(impl)) {}

Outbox::~Outbox() = default;

std::string Outbox::Label() const {
    return "analytics outbox " + file_.string();
}

void Outbox::Record(std::string_view sdk, std::string_view call, nlohmann::ordered_json args) {
    // Taken now, not when written, so a call held in memory keeps the time it was made.
    const double at = clock_ ? clock_() : 0.0;
    // Text that is not UTF-8 becomes U+FFFD: a record that cannot be printed would be lost.
    queue_.push_back({std::string(sdk), std::string(call),
                      args.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), at,
                      together_});
    if (!together_) FlushUnpaired();
}

// Answers true when nothing is left waiting, and false while a paired call blocks the queue or
// when writing fails without throwing.
bool Outbox::FlushUnpaired() {
    if (queue_.empty()) return true;
    // A call keeps its place behind a paired one, which lands when the store does.
    if (HoldsPairedRecords()) return false;
    try {
        impl_->RequireWritable();
        // The whole queue goes in together. A retry sends every call again, so this relies on the
        // transaction undoing its inserts when it is left without a commit; otherwise calls would
        // be stored twice.
        sqlite::Transaction t(impl_->db);
        for (const Pending& p : queue_) impl_->Append(p);
        t.Commit();
    } catch (const StoreError& e) {
        if (onFailure_ == OnWriteFailure::Throw) {
            // The caller learns of the loss from the exception, so the calls are not kept for
            // another try.
            queue_.clear();
            throw;
        }
        // Warns once per run of failures, not at every call made while writing fails.
        if (!failing_)
            spdlog::warn(
                "{}: calls cannot be recorded ({}); they are kept in memory until writing works again",
                Label(), e.what());
        failing_ = true;
        return false;
    }
    queue_.clear();
    if (failing_) {
        failing_ = false;
        spdlog::info("{}: the calls held in memory are recorded again", Label());
    }
    return true;
}

bool Outbox::HoldsPairedRecords() const {
    return std::any_of(queue_.begin(), queue_.end(), [](const Pending& p) { return p.paired; });
}

// Writes paired and unpaired calls alike in queue order: a paired A followed by an ordinary B
// gives rows A, B. On failure the exception goes to the caller and the queue stays whole.
void Outbox::LandPaired(uint64_t token, const std::vector<StoreEntry>& writes) {
    impl_->RequireWritable();
    // SQLite integers are signed; OpenIntents casts back, so large tokens survive the round trip.
    const auto id = static_cast<int64_t>(token);
    sqlite::Transaction t(impl_->db);
    for (const Pending& p : queue_) impl_->Append(p);
    // One row per store write, with its value in the integer or the text column. A pair without
    // writes leaves no row, so OpenIntents will not list it.
    for (const StoreEntry& w : writes) {
        if (const auto* i = std::get_if<int32_t>(&w.value))
            impl_->intend.Bind(1, id).Bind(2, w.key).Bind(3, static_cast<int64_t>(*i)).Run();
        else
            impl_->intendText.Bind(1, id).Bind(2, w.key).Bind(3, std::get<std::string>(w.value)).Run();
    }
    t.Commit();
    queue_.clear();
    if (failing_) {
        failing_ = false;
        spdlog::info("{}: the calls held in memory are recorded again", Label());
    }
}

void Outbox::ReleasePaired() {
    // The calls stay, in their places, as ordinary ones, and no intents are recorded for them.
    for (Pending& p : queue_) p.paired = false;
    FlushUnpaired();
}

// Forgets the paired calls without writing anything; ordinary ones queued among them wait for the
// next flush.
void Outbox::DropPaired() {
    std::erase_if(queue_, [](const Pending& p) { return p.paired; });
}

// Removes the intents of all the tokens in one transaction. The recorded calls stay, and a token
// without rows is no error.
void Outbox::Settle(const std::vector<uint64_t>& tokens) {
    impl_->RequireWritable();
    sqlite::Transaction t(impl_->db);
    for (uint64_t token : tokens) impl_->settle.Bind(1, static_cast<int64_t>(token)).Run();
    t.Commit();
}

std::vector<StorePartner::Intent> Outbox::OpenIntents() const {
    std::vector<Intent> out;
    if (!impl_->writable) return out;
    sqlite::Statement& s = impl_->intents;
    // The statement is reused by later calls, so it must be reset however this one ends; an
    // unfinished SELECT would keep its read open.
    sqlite::ResetOnExit reset{s};
    while (s.Step()) {
        const auto token = static_cast<uint64_t>(s.ColumnInt(0));
        // Groups rows by token in the order first met: rows 7 a, 7 b, 9 c give one intent for 7
        // with a and b, then one for 9 with c.
        auto it = std::find_if(out.begin(), out.end(), [&](const Intent& i) { return i.token == token; });
        if (it == out.end()) it = out.insert(out.end(), Intent{token, {}});
        // The type stored in the row tells which kind of value was written. A row with neither
        // adds no write, though its token is still listed.
        if (s.IsInteger(2))
            it->writes.push_back({s.ColumnText(1), static_cast<int32_t>(s.ColumnInt(2))});
        else if (s.IsText(3))
            it->writes.push_back({s.ColumnText(1), s.ColumnText(3)});
    }
    return out;
}

bool Outbox::RetryUnsaved() {
    return FlushUnpaired();
}

// Returns the stored rows in the order they were written; calls still waiting in the queue are not
// among them.
std::vector<OutboxRecord> Outbox::Read() const {
    std::vector<OutboxRecord> out;
    sqlite::Statement& s = impl_->all;
    sqlite::ResetOnExit reset{s};
    while (s.Step()) {
        OutboxRecord r{s.ColumnText(0), s.ColumnText(1), nlohmann::ordered_json::array(), s.ColumnDouble(3)};
        // A record whose arguments do not parse (edited by hand) is kept with its text, not lost.
        r.args = nlohmann::ordered_json::parse(s.ColumnText(2), nullptr, false);
        // Parsing was told not to throw, so bad text shows up as a discarded value. The text [1,
        // then becomes an array holding that one string.
        if (r.args.is_discarded()) {
            spdlog::warn("analytics outbox {}: a record of {}.{} has unreadable arguments", file_.string(),
                         r.sdk, r.call);
            r.args = nlohmann::ordered_json::array({s.ColumnText(2)});
        }
        out.push_back(std::move(r));
    }
    return out;
}

void Outbox::DumpLines(std::ostream& out) const {
    for (const OutboxRecord& r : Read()) out << ToLine(r) << '\n';
}

}  // namespace engine
