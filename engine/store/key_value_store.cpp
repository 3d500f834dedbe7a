#include "engine/store/key_value_store.h"

namespace engine {

int32_t KeyValueStore::GetInt(std::string_view key, int32_t fallback) const {
    std::optional<StoreValue> v = Find(key);
    if (const auto* i = v ? std::get_if<int32_t>(&*v) : nullptr) return *i;
    return fallback;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view fallback) const {
    std::optional<StoreValue> v = Find(key);
    if (auto* s = v ? std::get_if<std::string>(&*v) : nullptr) return std::move(*s);
    return std::string(fallback);
}

nlohmann::json KeyValueStore::ToJson() const {
    nlohmann::json out = nlohmann::json::object();
    for (const StoreEntry& e : Entries()) std::visit([&](const auto& v) { out[e.key] = v; }, e.value);
    return out;
}

}  // namespace engine
