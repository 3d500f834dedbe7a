#pragma once
// A scene object: name, tag, layer, its own active flag, a transform, components and children.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "engine/core/transform.h"

namespace engine {

class Component;
class Engine;
class Scene;

class Object : public Identity {
  public:
    explicit Object(std::string name = "Object");
    // Copies name, tag, layer, active flag and local pose; not components or children.
    Object(const Object& other);
    ~Object() override;
    Object& operator=(const Object&) = delete;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    // Own flag, and whether it and every parent are active.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Activates or deactivates; children follow at once.
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }

    Object* parent() const { return parent_; }
    Object& root();
    const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
    // Slash-separated path from the scene root, for logs and content references.
    std::string Path() const;
    Object* FindChild(const std::string& path) const;
    void SetParent(Object* newParent, bool keepWorldPose = true);
    void SetAsLastSibling();
    int siblingIndex() const;

    // The engine when the object is live (in a scene), nullptr in a template.
    Engine* engine() const { return engine_; }
    Scene* scene() const { return scene_; }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) return t;
        return nullptr;
    }
    // On this object or its descendants, depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_ && engine_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (const auto& child : children_)
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Object* o = this; o; o = o->parent_)
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    // Every component of T on this object and its descendants, depth first.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = true) const {
        std::vector<T*> out;
        ForEachInChildren<T>([&out](T& t) { out.push_back(&t); }, includeInactive);
        return out;
    }
    // Calls f on each of them, in the same order, without making a list.
    template <class T, class F>
    void ForEachInChildren(F&& f, bool includeInactive = true) const {
        if (!includeInactive && !activeInHierarchy_ && engine_) return;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) f(*t);
        for (const auto& child : children_) child->template ForEachInChildren<T>(f, includeInactive);
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) out.push_back(t);
        return out;
    }

    // Adds a component; on a live, active object it wakes at once.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        Attach(std::move(owned));
        return ref;
    }
    Component& Attach(std::unique_ptr<Component> component);

    // Adds a new child object (live if this one is).
    Object& AddChild(std::string childName);
    // Takes ownership of a detached object as the last child.
    Object& AdoptChild(std::unique_ptr<Object> child);
    // Room for `count` children in all, taken now: for children known to arrive later (a blade
    // coming to rest, the fragments of a prepared cut), so that their arrival mid-game does not
    // grow the list. childRoom() is the room there is.
    void ReserveChildren(size_t count) { children_.reserve(count); }
    size_t childRoom() const { return children_.capacity(); }

  private:
    friend class Engine;
    friend class Scene;
    friend class Component;

    std::unique_ptr<Object> Detach();
    void RecomputeActive(bool parentActive);
    void MarkDestroyed();

    Transform transform_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    Object* parent_ = nullptr;
    Engine* engine_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<Object>> children_;
};

}  // namespace engine

namespace engine {
template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}
}  // namespace engine
