#pragma once
// Service locator for engine-wide facilities that the frame does not drive directly
// (audio device, platform layers, asset caches). One instance per type.
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace engine {

class Services {
  public:
    template <class T>
    T& Set(std::shared_ptr<T> service) {
        T& ref = *service;
        map_[typeid(T)] = std::move(service);
        return ref;
    }
    // The service, or nullptr when none was set.
    template <class T>
    T* Find() const {
        auto it = map_.find(typeid(T));
        return it == map_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

  private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> map_;
};

}  // namespace engine
