/*
 * Posts rows of the outbox's calls table to an HTTP endpoint from one worker thread and remembers
 * how far it got. The constructor reads the confirmed mark and reads or creates the source id,
 * both in a delivery table of the same file, then starts Run. Each pass of Run takes the rows past
 * the mark, posts them as one body and moves the mark on a 2xx answer. The condition variable
 * serves both directions: Flush and the destructor wake the thread, and a finished pass wakes
 * Flush.
 */
#include "engine/sdk/outbox_delivery.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "engine/sdk/http_post.h"
#include "engine/store/sqlite_database.h"

namespace engine {
namespace {

constexpr std::string_view kSchema = R"(
CREATE TABLE IF NOT EXISTS delivery (
    key TEXT PRIMARY KEY,
    value NOT NULL
);)";

std::string_view SchemeOf(const std::string& url) {
    const size_t colon = url.find("://");
    return colon == std::string::npos ? std::string_view() : std::string_view(url).substr(0, colon);
}

// The authority part (user:password@host:port) of a URL with a scheme.
std::string_view AuthorityOf(const std::string& url) {
    // Needs a URL that contains "://"; both callers establish that first. A rest of
    // u:p@host:8443/in gives u:p@host:8443, and one without /, ? or # is taken whole.
    std::string_view rest = std::string_view(url).substr(url.find("://") + 3);
    return rest.substr(0, rest.find_first_of("/?#"));
}

std::string HexOf(uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4) out[size_t(i)] = kDigits[value & 15];
    return out;
}

}  // namespace

std::optional<std::string> CheckEndpoint(const std::string& url) {
    const std::string_view scheme = SchemeOf(url);
    if (scheme != "http" && scheme != "https")
        return "--analytics-endpoint must be an http:// or https:// URL";
    std::string_view host = AuthorityOf(url);
    // The last @ ends the user part, so a password that itself holds an @ is dropped whole. A bare
    // :port left over counts as no host.
    if (const size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    if (host.empty() || host.front() == ':') return "--analytics-endpoint has no host";
    return std::nullopt;
}

std::string EndpointForLog(const std::string& url) {
    // A refused URL is replaced by fixed text, so no part of it reaches the log.
    if (CheckEndpoint(url)) return "(no usable endpoint)";
    std::string_view host = AuthorityOf(url);
    if (const size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    return std::string(SchemeOf(url)) + "://" + std::string(host);
}

OutboxDelivery::OutboxDelivery(std::filesystem::path outbox, DeliverySettings settings, uint64_t seed)
    : outbox_(std::move(outbox)), settings_(std::move(settings)), random_(seed) {
    db_ = std::make_unique<sqlite::Database>(outbox_, "analytics outbox " + outbox_.string());
    db_->Exec(kSchema);
    {
        sqlite::Statement read = db_->Prepare("SELECT key, value FROM delivery");
        while (read.Step()) {
            const std::string key = read.ColumnText(0);
            if (key == "source" && read.IsText(1)) source_ = read.ColumnText(1);
            if (key == "confirmed" && read.IsInteger(1))
                confirmedId_ = std::max<int64_t>(0, read.ColumnInt(1));
        }
    }
    if (source_.empty()) {
        // Ids from a moved-aside outbox and its fresh successor never meet.
        std::random_device rd;
        source_ = HexOf((uint64_t(rd()) << 32) ^ rd() ^ seed);
        db_->Prepare("INSERT OR REPLACE INTO delivery(key, value) VALUES('source', ?1)")
            .Bind(1, source_)
            .Run();
    }
    // Started last: Run reads source_, confirmedId_ and db_ without a lock, so they must be
    // complete before the thread exists.
    thread_ = std::thread([this] { Run(); });
}

OutboxDelivery::~OutboxDelivery() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex although it is atomic: otherwise it could change between Wait's test
        // and its sleep, the notify would be lost, and join would last until the delay ran out.
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

DeliveryCounts OutboxDelivery::counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

bool OutboxDelivery::Flush(double seconds) {
    std::unique_lock lock(mutex_);
    // Success takes a caught-up pass numbered above the count at entry: with passes_ at 7, pass 8
    // or a later one must find no rows. Running out of time gives false.
    const uint64_t from = passes_;
    kick_ = true;
    wake_.notify_all();
    return wake_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return caughtUpPass_ > from; });
}

void OutboxDelivery::Wait(double seconds) {
    std::unique_lock lock(mutex_);
    // A flush cuts any wait short, a back-off included; clearing kick_ afterwards makes it skip
    // only one.
    wake_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stop_.load() || kick_; });
    kick_ = false;
}

double OutboxDelivery::Backoff(int failuresInRow, double retryAfter) {
    // With the default settings the fourth failure in a row has a ceiling of 8 seconds, so the
    // drawn delay lies between 4 and 8; from the tenth on, 512 or more is cut to 300.
    const double ceiling = std::min(settings_.maxBackoff,
                                    settings_.firstBackoff * std::pow(2.0, std::min(failuresInRow - 1, 30)));
    // Half the delay fixed, half drawn: many copies that failed together do not retry together.
    const double delay = ceiling * std::uniform_real_distribution<double>(0.5, 1.0)(random_);
    // The answer's retryAfter can lengthen the delay, but not past maxBackoff.
    return std::min(settings_.maxBackoff, std::max(delay, retryAfter));
}

void OutboxDelivery::Run() {
    const std::string where = EndpointForLog(settings_.endpoint);
    int failuresInRow = 0;
    double retryAfter = 0.0;
    while (!stop_) {
        Pass pass = Pass::Failed;
        HttpAnswer answer;
        try {
            sqlite::Statement read =
                db_->Prepare("SELECT id, sdk, call, args, at FROM calls WHERE id > ?1 ORDER BY id LIMIT ?2");
            read.Bind(1, confirmedId_).Bind(2, int64_t(settings_.batchSize));
            std::string body;
            int64_t last = confirmedId_;
            int count = 0;
            while (read.Step()) {
                last = read.ColumnInt(0);
                nlohmann::ordered_json args =
                    nlohmann::ordered_json::parse(read.ColumnText(3), nullptr, false);
                // Args that do not parse travel as a plain string, so one such record does not
                // hold up those behind it.
                if (args.is_discarded()) args = read.ColumnText(3);
                nlohmann::ordered_json line = {{"id", source_ + "-" + std::to_string(last)},
                                               {"sdk", read.ColumnText(1)},
                                               {"call", read.ColumnText(2)},
                                               {"args", std::move(args)},
                                               {"at", read.ColumnDouble(4)}};
                // The replace handler substitutes invalid UTF-8 instead of throwing, which matters
                // because the catch below takes only StoreError.
                body += line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
                body += '\n';
                ++count;
            }
            if (count == 0) {
                pass = Pass::CaughtUp;
            } else {
                {
                    std::lock_guard lock(mutex_);
                    counts_.recordsSent += count;
                }
                answer = HttpPost(settings_.endpoint, body, "application/x-ndjson", settings_.timeoutSeconds,
                                  stop_);
                if (answer.status >= 200 && answer.status < 300) {
                    // The file is updated before memory. If this write throws, confirmedId_ keeps
                    // its old value and the same rows go again under the same ids.
                    db_->Prepare("INSERT OR REPLACE INTO delivery(key, value) VALUES('confirmed', ?1)")
                        .Bind(1, last)
                        .Run();
                    std::lock_guard lock(mutex_);
                    confirmedId_ = last;
                    counts_.recordsConfirmed += count;
                    pass = Pass::Sent;
                }
            }
        } catch (const StoreError& e) {
            answer.error = e.what();
        }
        if (stop_) break;
        if (pass == Pass::Failed) {
            if (failuresInRow++ == 0) {
                spdlog::warn("analytics delivery to {}: {}; retrying with back-off", where,
                             answer.status ? "answer " + std::to_string(answer.status) : answer.error);
            }
            retryAfter = answer.retryAfter;
            std::lock_guard lock(mutex_);
            ++counts_.failures;
        } else if (failuresInRow > 0) {
            spdlog::info("analytics delivery to {} works again", where);
            failuresInRow = 0;
        }
        {
            std::lock_guard lock(mutex_);
            ++passes_;
            if (pass == Pass::CaughtUp) caughtUpPass_ = passes_;
        }
        wake_.notify_all();
        // A sent batch loops on without waiting: 450 rows at a batch size of 200 go as 200, 200
        // and 50, then an empty pass reports caught up.
        if (pass == Pass::Failed)
            Wait(Backoff(failuresInRow, retryAfter));
        else if (pass == Pass::CaughtUp)
            Wait(settings_.pollSeconds);
    }
}

}  // namespace engine
