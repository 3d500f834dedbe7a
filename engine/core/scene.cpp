/*
 * Holds a scene's root objects and finds objects by root name or slash path, while Adopt and
 * Release move ownership of a root into and out of the list.
 */
#include "engine/core/scene.h"

#include <algorithm>

namespace engine {

Object* Scene::FindRoot(std::string_view n) const {
    for (const auto& r : roots_)
        if (r->name == n && r->alive()) return r.get();
    return nullptr;
}

Object* Scene::Find(const std::string& path) const {
    const auto slash = path.find('/');
    Object* root = FindRoot(path.substr(0, slash));
    if (!root || slash == std::string::npos) return root;
    // Only the first live root of that name is searched, even if a later one shares it.
    return root->FindChild(path.substr(slash + 1));
}

Object& Scene::Adopt(std::unique_ptr<Object> root) {
    Object& r = *root;
    r.parent_ = nullptr;
    r.scene_ = this;
    roots_.push_back(std::move(root));
    return r;
}

std::unique_ptr<Object> Scene::Release(Object& root) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](const auto& p) { return p.get() == &root; });
    if (it == roots_.end()) return nullptr;
    std::unique_ptr<Object> out = std::move(*it);
    // The entry is already null, so erasing it destroys nothing.
    roots_.erase(it);
    return out;
}

}  // namespace engine
