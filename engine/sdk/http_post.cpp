/*
 * Sends one POST through a curl handle made for that call and turns the outcome into an
 * HttpAnswer. While the transfer runs, curl calls back into the helpers here: one drops the
 * response body, one picks the requested wait out of the headers, and one polls the abort flag.
 */
#include "engine/sdk/http_post.h"

#include <curl/curl.h>

#include <charconv>
#include <cmath>
#include <mutex>

namespace engine {
namespace {

// Claims every byte as handled: a smaller count would make curl fail the transfer, and with no
// callback curl would print the body to stdout.
size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// Reads a Retry-After given in seconds; a date form is ignored (the back-off applies).
size_t ReadHeader(char* data, size_t size, size_t count, void* out) {
    const std::string_view line(data, size * count);
    constexpr std::string_view name = "retry-after:";
    // Longer than the name, so the loop below stays within the line.
    if (line.size() > name.size()) {
        bool match = true;
        // Header names ignore case, so each character is lowered before it is compared.
        for (size_t i = 0; i < name.size() && match; ++i)
            match = std::tolower(static_cast<unsigned char>(line[i])) == name[i];
        if (match) {
            std::string_view value = line.substr(name.size());
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            long seconds = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
            // Parsing stops at the first non-digit, so "120" followed by the line end gives 120.
            // Text, zero or a negative number leaves the wait as it was.
            if (ec == std::errc() && end != value.data() && seconds > 0)
                *static_cast<double*>(out) = double(seconds);
        }
    }
    return size * count;
}

// A non-zero result makes curl abandon the transfer, which then ends as an error with no status.
int Progress(void* abort, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(abort)->load() ? 1 : 0;
}

// Several threads may post first at the same time; call_once makes the others wait until curl's
// global set-up is done.
void InitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpAnswer HttpPost(const std::string& url, const std::string& body, const std::string& contentType,
                    double timeoutSeconds, const std::atomic<bool>& abort) {
    InitOnce();
    HttpAnswer answer;
    CURL* curl = curl_easy_init();
    if (!curl) {
        answer.error = "cannot start an HTTP client";
        return answer;
    }
    const std::string type = "Content-Type: " + contentType;
    curl_slist* headers = curl_slist_append(nullptr, type.c_str());
    const long timeoutMs = std::lround(timeoutSeconds * 1000.0);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // curl keeps only the pointer, so body must outlive the transfer. The size is given apart, so
    // zero bytes inside are sent too.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // off the main thread: no SIGALRM
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.retryAfter);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&abort));
    // Without this curl never calls Progress, and abort would go unnoticed.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    const CURLcode rc = curl_easy_perform(curl);
    // Any HTTP answer counts as success here, a 404 or 500 included; the caller has to look at
    // status.
    if (rc == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    } else {
        answer.error = curl_easy_strerror(rc);
    }
    // The handle does not own the header list, so it is freed separately, after the transfer that
    // reads it.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return answer;
}

}  // namespace engine
