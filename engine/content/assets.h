#pragma once
// Assets (meshes, materials, clips, sprites, fonts) by type and id. Providers register per type
// and make an asset from its id the first time it is asked for; the library caches it.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>

namespace engine {

class AssetLibrary {
  public:
    using Provider = std::function<std::shared_ptr<void>(const std::string& id)>;

    // Registers the maker of one asset type for every library (static registration).
    static void RegisterProvider(std::type_index type, Provider provider);

    // The asset, made on first use; nullptr when no provider knows the id.
    std::shared_ptr<void> Find(std::type_index type, const std::string& id);
    template <class T>
    std::shared_ptr<T> Find(const std::string& id) {
        return std::static_pointer_cast<T>(Find(typeid(T), id));
    }
    // Adds a ready-made asset under an id (content code and tests).
    void Add(std::type_index type, const std::string& id, std::shared_ptr<void> asset);

  private:
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache_;
};

// Registers a provider at static initialisation: `static engine::AssetProvider<Mesh> k(...);`
template <class T>
struct AssetProvider {
    explicit AssetProvider(std::function<std::shared_ptr<T>(const std::string&)> make) {
        AssetLibrary::RegisterProvider(
            typeid(T), [make](const std::string& id) { return std::shared_ptr<void>(make(id)); });
    }
};

}  // namespace engine
