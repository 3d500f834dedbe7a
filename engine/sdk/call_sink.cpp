#include "engine/sdk/call_sink.h"

namespace engine {
namespace {

// Bytes that are not UTF-8 (a record edited by hand) are printed as U+FFFD instead of failing.
template <class Json>
std::string Print(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string ToLine(const OutboxRecord& record) {
    // Written by hand: a JSON object would sort its members; this keeps the fixed order.
    return "{\"sdk\": " + Print(nlohmann::json(record.sdk)) +
           ", \"call\": " + Print(nlohmann::json(record.call)) + ", \"args\": " + Print(record.args) +
           ", \"at\": " + Print(nlohmann::json(record.at)) + "}";
}

}  // namespace engine
