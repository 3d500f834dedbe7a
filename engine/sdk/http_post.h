#pragma once
// One HTTP POST, for the outbox's delivery: blocking, bounded by a timeout, and abortable.
#include <atomic>
#include <string>

namespace engine {

struct HttpAnswer {
    long status = 0;          // the HTTP status; 0 when no answer came (refused, timed out, aborted)
    std::string error;        // why no answer came
    double retryAfter = 0.0;  // seconds the collector asked to wait (Retry-After), 0 when none
};

// Posts `body` as `contentType` to the URL. Returns early, with no answer, once `abort` is set.
HttpAnswer HttpPost(const std::string& url, const std::string& body, const std::string& contentType,
                    double timeoutSeconds, const std::atomic<bool>& abort);

}  // namespace engine
