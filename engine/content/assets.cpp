/*
 * Looks an asset up in the library's own cache first and otherwise has the provider registered for
 * its type make it.
 */
#include "engine/content/assets.h"

#include <unordered_map>

namespace engine {
namespace {
// A function-local static exists from the first call, so providers registered during another
// file's static initialisation find the map ready.
std::unordered_map<std::type_index, AssetLibrary::Provider>& Providers() {
    static std::unordered_map<std::type_index, AssetLibrary::Provider> providers;
    return providers;
}
}  // namespace

void AssetLibrary::RegisterProvider(std::type_index type, Provider provider) {
    Providers()[type] = std::move(provider);
}

std::shared_ptr<void> AssetLibrary::Find(std::type_index type, const std::string& id) {
    auto key = std::make_pair(type, id);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    auto p = Providers().find(type);
    if (p == Providers().end()) return nullptr;
    std::shared_ptr<void> asset = p->second(id);
    // A null result is not cached, so the provider is asked again next time.
    if (asset) cache_[key] = asset;
    return asset;
}

void AssetLibrary::Add(std::type_index type, const std::string& id, std::shared_ptr<void> asset) {
    cache_[std::make_pair(type, id)] = std::move(asset);
}

}  // namespace engine
