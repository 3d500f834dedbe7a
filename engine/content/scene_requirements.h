#pragma once
// What code needs of a scene it knows by name: components on objects that are active when the
// scene loads (managers that register themselves as they wake) and the scenes it loads from there
// by name. Registered once per scene at static initialisation, beside the code that needs them;
// every scene of that name in a content folder is checked when the folder is read, so a scene
// without them is refused before the first frame instead of failing at its first use.
//
//   const engine::RequiredInScene<GameManager, LevelManager> kGameplay("Gameplay", {"LoadingScene"});
#include <functional>
#include <string>
#include <typeindex>
#include <vector>

namespace engine {

class Component;

struct SceneRequirement {
    struct Needed {
        std::type_index type;
        std::function<bool(const Component&)> matches;  // the type or a subclass
    };
    std::string scene;
    std::vector<Needed> components;
    std::vector<std::string> scenes;
};

void AddSceneRequirement(SceneRequirement requirement);
// Every registered requirement (several may name the same scene).
const std::vector<SceneRequirement>& SceneRequirements();

template <class... T>
struct RequiredInScene {
    explicit RequiredInScene(std::string scene, std::vector<std::string> scenes = {}) {
        SceneRequirement r{std::move(scene), {}, std::move(scenes)};
        (r.components.push_back(
             {typeid(T), [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; }}),
         ...);
        AddSceneRequirement(std::move(r));
    }
};

}  // namespace engine
