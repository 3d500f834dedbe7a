#pragma once
// The in-memory SDK backend for tests: keeps every call, can be told to fail a call.
#include <functional>
#include <string>
#include <vector>

#include "engine/sdk/call_sink.h"

namespace engine {

class CallRecorder final : public CallSink {
  public:
    // clock gives the game time stamped on each record; none stamps 0.
    explicit CallRecorder(std::function<double()> clock = {}) : clock_(std::move(clock)) {}

    // Appends the call, or throws std::runtime_error (recording nothing) when told to fail it.
    void Record(std::string_view sdk, std::string_view call, nlohmann::ordered_json args) override;

    // Every call so far, in order.
    const std::vector<OutboxRecord>& records() const { return records_; }
    // The calls made to one SDK ("social", "analytics", "attribution", "publisher"), in order.
    std::vector<OutboxRecord> Of(std::string_view sdk) const;
    // The names of every call so far as "sdk.call", in order (handy for order checks).
    std::vector<std::string> CallNames() const;
    void Clear() { records_.clear(); }

    // From now on every call `call` of `sdk` throws std::runtime_error(message), until ClearFailures.
    void FailOn(std::string sdk, std::string call, std::string message);
    void ClearFailures() { failures_.clear(); }

  private:
    struct Failure {
        std::string sdk, call, message;
    };
    std::function<double()> clock_;
    std::vector<OutboxRecord> records_;
    std::vector<Failure> failures_;
};

}  // namespace engine
