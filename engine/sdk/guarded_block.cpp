/*
 * Runs a callback and turns whatever it throws into a log line, a publisher event and a false
 * result.
 */
#include "engine/sdk/guarded_block.h"

#include <exception>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/sdk/publisher_sdk.h"

namespace engine {

bool GuardedBlock(PublisherSdk* publisher, std::string_view where, const std::function<void()>& block) {
    // Holds a copy of the message, since the exception may be gone once its handler ends and the
    // report is made after that.
    std::string text;
    try {
        block();
        return true;
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        text = "unknown failure";
    }
    spdlog::error("{}: {}", where, text);
    if (!publisher) return false;
    try {
        publisher->ErrorEvent(ErrorEventType::Error, text);
    } catch (const std::exception& e) {
        spdlog::error("{}: the failure could not be reported: {}", where, e.what());
    } catch (...) {
        spdlog::error("{}: the failure could not be reported", where);
    }
    return false;
}

}  // namespace engine
