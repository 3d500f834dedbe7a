/*
 * Keeps a tree in which a parent owns its children through unique_ptr and the links back up are
 * raw pointers. Moving an object to a new parent takes its owning pointer out of one list and puts
 * it in another, then works out the cached active flags of its subtree again. The engine is called
 * only when engine_ is set, so changes to a template stay silent.
 */
#include "engine/core/object.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace engine {

Object::Object(std::string n) : name(std::move(n)), transform_(*this) {}

// The copy takes an identity slot of its own. It has no parent yet, so its hierarchy flag starts
// equal to its own flag until AdoptChild works it out again.
Object::Object(const Object& other)
    : Identity(other),
      name(other.name),
      tag(other.tag),
      layer(other.layer),
      transform_(*this),
      activeSelf_(other.activeSelf_),
      activeInHierarchy_(other.activeSelf_) {
    transform_.localPosition = other.transform_.localPosition;
    transform_.localRotation = other.transform_.localRotation;
    transform_.localScale = other.transform_.localScale;
}

Object::~Object() {
    // Children first, then components, so nothing outlives what it points to.
    children_.clear();
    components_.clear();
}

void Object::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    const bool was = activeInHierarchy_;
    RecomputeActive(parent_ ? parent_->activeInHierarchy_ : true);
    // Switching on an object under an inactive parent changes activeSelf_ alone, so the engine
    // hears nothing. Otherwise the flags of the whole subtree are already up to date when the
    // engine is called for its top object.
    if (!engine_ || !alive() || was == activeInHierarchy_) return;
    if (activeInHierarchy_)
        engine_->OnActivated(*this);
    else
        engine_->OnDeactivated(*this);
}

void Object::RecomputeActive(bool parentActive) {
    activeInHierarchy_ = parentActive && activeSelf_;
    for (auto& child : children_) child->RecomputeActive(activeInHierarchy_);
}

Object& Object::root() {
    Object* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

std::string Object::Path() const {
    return parent_ ? parent_->Path() + "/" + name : name;
}

Object* Object::FindChild(const std::string& path) const {
    const auto slash = path.find('/');
    const std::string head = path.substr(0, slash);
    for (const auto& child : children_) {
        if (child->name != head || !child->alive()) continue;
        if (slash == std::string::npos) return child.get();
        // Siblings may share a name: for "A/B", a first A without a B is passed over and the next
        // A is tried.
        if (Object* found = child->FindChild(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

std::unique_ptr<Object> Object::Detach() {
    if (parent_) {
        auto& siblings = parent_->children_;
        auto it =
            std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
        // Ownership has to leave the list before the erase, which would otherwise destroy this
        // object.
        std::unique_ptr<Object> self = std::move(*it);
        siblings.erase(it);
        parent_ = nullptr;
        return self;
    }
    if (scene_) return scene_->Release(*this);
    return nullptr;
}

void Object::SetParent(Object* newParent, bool keepWorldPose) {
    if (newParent == parent_) return;
    for (Object* p = newParent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // The world pose is read while the old parent is still linked; Detach clears that link.
    const glm::vec3 pos = transform_.position();
    const glm::quat rot = transform_.rotation();
    const glm::vec3 scale = transform_.lossyScale();
    Scene* targetScene = newParent ? newParent->scene_ : scene_;
    std::unique_ptr<Object> self = Detach();
    if (!self) return;  // a detached template root cannot be re-parented this way
    if (newParent) {
        parent_ = newParent;
        newParent->children_.push_back(std::move(self));
    } else if (targetScene) {
        targetScene->Adopt(std::move(self));
    }
    if (keepWorldPose) {
        transform_.SetPosition(pos);
        transform_.SetRotation(rot);
        const glm::vec3 parentScale = newParent ? newParent->transform_.lossyScale() : glm::vec3(1.0f);
        // Divides by the parent's size and puts its sign back: world scale 4 under parent scale -2
        // gives 4 / 2 * -1 = -2. The 1e-6 floor prevents a division by zero.
        transform_.localScale =
            scale / glm::max(glm::abs(parentScale), glm::vec3(1e-6f)) * glm::sign(parentScale);
    }
    std::function<void(Object&)> setScene = [&](Object& o) {
        o.scene_ = targetScene;
        for (auto& c : o.children_) setScene(*c);
    };
    // Each descendant holds its own scene pointer, so the whole subtree has to be updated.
    setScene(*this);
    const bool was = activeInHierarchy_;
    RecomputeActive(parent_ ? parent_->activeInHierarchy_ : true);
    if (engine_ && alive() && was != activeInHierarchy_) {
        if (activeInHierarchy_)
            engine_->OnActivated(*this);
        else
            engine_->OnDeactivated(*this);
    }
}

void Object::SetAsLastSibling() {
    // With neither parent nor scene, children_ merely stands for "no sibling list" and the next
    // line returns.
    auto& siblings = parent_ ? parent_->children_ : (scene_ ? scene_->roots_ : children_);
    if (&siblings == &children_) return;
    auto it =
        std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
    if (it == siblings.end()) return;
    // Moves this entry to the end and keeps the order of the others: A in [A, B, C] gives [B, C,
    // A].
    std::rotate(it, it + 1, siblings.end());
}

int Object::siblingIndex() const {
    const auto* siblings = parent_ ? &parent_->children_ : (scene_ ? &scene_->roots_ : nullptr);
    if (!siblings) return 0;
    for (size_t i = 0; i < siblings->size(); ++i)
        if ((*siblings)[i].get() == this) return static_cast<int>(i);
    return 0;
}

Component& Object::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    // The owner link must be in place before the engine is told of the component.
    c.object_ = this;
    components_.push_back(std::move(component));
    if (engine_) engine_->OnComponentAttached(c);
    return c;
}

Object& Object::AddChild(std::string childName) {
    auto child = std::make_unique<Object>(std::move(childName));
    return AdoptChild(std::move(child));
}

Object& Object::AdoptChild(std::unique_ptr<Object> child) {
    Object& c = *child;
    c.parent_ = this;
    children_.push_back(std::move(child));
    // The flags must match the new parent before the engine makes the subtree live and wakes it.
    c.RecomputeActive(activeInHierarchy_);
    if (engine_) {
        engine_->MakeLive(c, *scene_);
        engine_->Wake(c);
    }
    return c;
}

// Handles read as empty at once, but the object stays in its owner's list, so lookups there test
// alive().
void Object::MarkDestroyed() {
    Kill();
}

}  // namespace engine
