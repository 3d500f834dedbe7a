#include "engine/sdk/call_sink.h"

namespace engine {

std::string ToLine(const OutboxRecord& record) {
    // Written by hand: a JSON object would sort its members; this keeps the fixed order.
    return "{\"sdk\": " + nlohmann::json(record.sdk).dump() +
           ", \"call\": " + nlohmann::json(record.call).dump() + ", \"args\": " + record.args.dump() +
           ", \"at\": " + nlohmann::json(record.at).dump() + "}";
}

}  // namespace engine
