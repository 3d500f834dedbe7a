#pragma once
// Delivers the analytics outbox to a collector over HTTP, on a thread of its own so that a frame
// never waits on the network. Records go in order, in batches of JSON lines, each with an id that
// stays the same however often it is sent, so the collector can drop repeats. A record counts as
// delivered only after a 2xx answer; that mark is kept in the outbox file, so a killed process
// sends on its next start whatever was not confirmed. Failures back off exponentially, with jitter.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>

namespace engine {

namespace sqlite {
class Database;
}

struct DeliverySettings {
    std::string endpoint;          // http:// or https:// URL the batches are posted to
    int batchSize = 200;           // records per request
    double timeoutSeconds = 10.0;  // per request
    double firstBackoff = 1.0;     // seconds after the first failure; doubles up to maxBackoff
    double maxBackoff = 300.0;
    double pollSeconds = 1.0;  // how often an idle delivery looks for new records
};

struct DeliveryCounts {
    int64_t recordsSent = 0;       // records posted, repeats included
    int64_t recordsConfirmed = 0;  // records answered with a 2xx
    int64_t failures = 0;          // requests that got no 2xx
};

// The endpoint's problem, or nothing when it can be used.
std::optional<std::string> CheckEndpoint(const std::string& url);
// The URL as it may be shown: scheme, host and port, without user, password, path or query.
std::string EndpointForLog(const std::string& url);

class OutboxDelivery {
  public:
    // Starts delivering the records of the outbox file (which the game keeps writing). Throws
    // StoreError when the file cannot be opened.
    OutboxDelivery(std::filesystem::path outbox, DeliverySettings settings,
                   uint64_t seed = std::random_device{}());
    // Stops: an answer still awaited is given up at once (its records go again next time).
    ~OutboxDelivery();
    OutboxDelivery(const OutboxDelivery&) = delete;
    OutboxDelivery& operator=(const OutboxDelivery&) = delete;

    // Waits up to `seconds` for every record now in the outbox to be confirmed; true when they are.
    bool Flush(double seconds);
    DeliveryCounts counts() const;

  private:
    enum class Pass { CaughtUp, Sent, Failed };
    void Run();
    double Backoff(int failuresInRow, double retryAfter);
    void Wait(double seconds);

    std::filesystem::path outbox_;
    DeliverySettings settings_;
    std::unique_ptr<sqlite::Database> db_;  // used by the delivery thread only, once started
    std::string source_;                    // this outbox file's part of every record id
    std::mt19937_64 random_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    DeliveryCounts counts_;
    int64_t confirmedId_ = 0;    // the last id confirmed
    uint64_t passes_ = 0;        // passes of the thread so far
    uint64_t caughtUpPass_ = 0;  // the last pass that found nothing left to send
    bool kick_ = false;          // a flush asks for a pass now
    std::thread thread_;
};

}  // namespace engine
