#pragma once
// Where the recording SDK backends send every call: one place for the outbox and the in-memory
// recorder, so the four SDK layers are written once (see recorded_sdks.h).
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// One recorded SDK call. Arguments keep their order, also inside objects.
struct OutboxRecord {
    std::string sdk;   // "social", "analytics", "attribution" or "publisher"
    std::string call;  // the operation's name, e.g. "LogAppEvent"
    nlohmann::ordered_json args = nlohmann::ordered_json::array();
    double at = 0.0;  // game time in seconds when the call was made
    bool operator==(const OutboxRecord&) const = default;
};

class CallSink {
  public:
    virtual ~CallSink() = default;
    // Records one call with its arguments (a JSON array, in order).
    virtual void Record(std::string_view sdk, std::string_view call, nlohmann::ordered_json args) = 0;
};

// The record as one JSON line: {"sdk": "social", "call": "ActivateApp", "args": [], "at": 1.25}.
// Bytes that are not UTF-8 are shown as U+FFFD, so every record can be printed.
std::string ToLine(const OutboxRecord& record);

}  // namespace engine
