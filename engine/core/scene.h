#pragma once
// A loaded scene: its name and its root objects.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class Scene {
  public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    const std::vector<std::unique_ptr<Object>>& roots() const { return roots_; }
    // First root object of that name, or nullptr.
    Object* FindRoot(std::string_view name) const;
    // Object by slash path from the roots ("Canvas/Play/Health"), or nullptr.
    Object* Find(const std::string& path) const;

  private:
    friend class Engine;
    friend class Object;
    Object& Adopt(std::unique_ptr<Object> root);
    std::unique_ptr<Object> Release(Object& root);

    std::string name_;
    std::vector<std::unique_ptr<Object>> roots_;
};

// An asynchronous scene load: progress runs to 0.9 and holds there until activation is allowed.
class AsyncSceneLoad {
  public:
    explicit AsyncSceneLoad(std::string scene) : scene_(std::move(scene)) {}
    const std::string& sceneName() const { return scene_; }
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation = false;

  private:
    friend class Engine;
    std::string scene_;
    float progress_ = 0.0f;
    bool done_ = false;
};

}  // namespace engine
