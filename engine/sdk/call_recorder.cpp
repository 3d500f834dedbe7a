/*
 * Keeps calls in a list in memory and answers questions about them from copies. Planned failures
 * are checked before anything is stored, so a failed call leaves no trace in the list.
 */
#include "engine/sdk/call_recorder.h"

#include <stdexcept>

namespace engine {

void CallRecorder::Record(std::string_view sdk, std::string_view call, nlohmann::ordered_json args) {
    // The first match wins: a second FailOn for the same call changes nothing until ClearFailures.
    for (const Failure& f : failures_)
        if (f.sdk == sdk && f.call == call) throw std::runtime_error(f.message);
    records_.push_back({std::string(sdk), std::string(call), std::move(args), clock_ ? clock_() : 0.0});
}

std::vector<OutboxRecord> CallRecorder::Of(std::string_view sdk) const {
    std::vector<OutboxRecord> out;
    for (const OutboxRecord& r : records_)
        if (r.sdk == sdk) out.push_back(r);
    return out;
}

std::vector<std::string> CallRecorder::CallNames() const {
    std::vector<std::string> out;
    out.reserve(records_.size());
    for (const OutboxRecord& r : records_) out.push_back(r.sdk + "." + r.call);
    return out;
}

void CallRecorder::FailOn(std::string sdk, std::string call, std::string message) {
    failures_.push_back({std::move(sdk), std::move(call), std::move(message)});
}

}  // namespace engine
