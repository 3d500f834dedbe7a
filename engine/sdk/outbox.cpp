#include "engine/sdk/outbox.h"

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

}  // namespace

struct Outbox::Impl {
    // A table of another shape makes a statement fail to prepare: the file is then unusable and
    // still untouched, as durable writes are switched on only after that.
    Impl(const std::filesystem::path& file, sqlite::Access access)
        : db(file, "analytics outbox " + file.string(), access) {
        if (access == sqlite::Access::ReadWrite) db.Exec(kSchema);
        append = db.Prepare("INSERT INTO calls(sdk, call, args, at) VALUES(?1, ?2, ?3, ?4)");
        all = db.Prepare("SELECT sdk, call, args, at FROM calls ORDER BY id");
        if (access == sqlite::Access::ReadWrite) db.EnableDurableWrites();
    }
    sqlite::Database db;  // declared first: closed after the statements are finalised
    sqlite::Statement append;
    mutable sqlite::Statement all;
};

std::shared_ptr<Outbox> Outbox::Open(const std::filesystem::path& file, std::function<double()> clock) {
    std::unique_ptr<Impl> impl;
    sqlite::OpenRecovering(file, "analytics outbox",
                           [&] { impl = std::make_unique<Impl>(file, sqlite::Access::ReadWrite); });
    return std::shared_ptr<Outbox>(new Outbox(file, std::move(clock), std::move(impl)));
}

std::shared_ptr<Outbox> Outbox::OpenReadOnly(const std::filesystem::path& file) {
    if (!sqlite::HoldsData(file)) return nullptr;
    try {
        auto impl = std::make_unique<Impl>(file, sqlite::Access::ReadOnly);
        return std::shared_ptr<Outbox>(new Outbox(file, {}, std::move(impl)));
    } catch (const sqlite::UnusableFile& e) {
        throw StoreError("analytics outbox " + file.string() + " cannot be read (" + e.what() + ")");
    }
}

Outbox::Outbox(std::filesystem::path file, std::function<double()> clock, std::unique_ptr<Impl> impl)
    : file_(std::move(file)), clock_(std::move(clock)), impl_(std::move(impl)) {}

Outbox::~Outbox() = default;

void Outbox::Record(std::string_view sdk, std::string_view call, nlohmann::ordered_json args) {
    const double at = clock_ ? clock_() : 0.0;
    impl_->append.Bind(1, sdk).Bind(2, call).Bind(3, args.dump()).Bind(4, at).Run();
}

std::vector<OutboxRecord> Outbox::Read() const {
    std::vector<OutboxRecord> out;
    sqlite::Statement& s = impl_->all;
    sqlite::ResetOnExit reset{s};
    while (s.Step()) {
        OutboxRecord r{s.ColumnText(0), s.ColumnText(1), nlohmann::ordered_json::array(), s.ColumnDouble(3)};
        // A record whose arguments do not parse (edited by hand) is kept with its text, not lost.
        r.args = nlohmann::ordered_json::parse(s.ColumnText(2), nullptr, false);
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
