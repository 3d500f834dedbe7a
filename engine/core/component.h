#pragma once
// Base of every component: the calls the engine makes, in the frame order of the engine.
#include <string>
#include <string_view>

#include "engine/core/identity.h"
#include "engine/core/routine.h"

namespace engine {

class Object;
class Transform;
class Engine;
class Collider;
struct Collision;

class Component : public Identity {
  public:
    Component() = default;
    // A copy shares the fields but not the identity, owner or lifecycle state.
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    ~Component() override;

    Object& object() const { return *object_; }
    Transform& transform() const;
    // The live engine; throws when the component sits in a template.
    Engine& engine() const;
    bool live() const;

    bool enabled() const { return enabled_; }
    // Enables or disables; a disabled component gets no frame calls, its routines go on.
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    // The registered type name, for logs and content files.
    std::string_view TypeName() const;

    // Runs the routine at once up to its first wait; an empty handle on an inactive object.
    RoutineHandle StartRoutine(Routine routine);
    // Ends the routine of the handle (nothing for a finished or empty handle) and empties it.
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

    template <class T>
    T* GetComponent() const;

    // Component calls, made by the engine. Failures thrown inside are caught and logged.
    virtual void Wake() {}
    virtual void OnEnable() {}
    virtual void FirstFrame() {}
    // A class that keeps these two as they are is taken off the engine's frame walks after its
    // first call, so only overriders cost anything per frame.
    virtual void Frame() { noFrame_ = true; }
    virtual void LateFrame() { noLateFrame_ = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void TriggerEnter(Collider&) {}
    virtual void TriggerStay(Collider&) {}
    virtual void TriggerExit(Collider&) {}
    virtual void CollisionEnter(const Collision&) {}
    virtual void ApplicationPause(bool) {}

  private:
    friend class Object;
    friend class Engine;
    Object* object_ = nullptr;
    bool enabled_ = true;
    bool woken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
    uint64_t creationOrder_ = 0;
    bool noFrame_ = false;  // the class does not override Frame (found at its first call)
    bool noLateFrame_ = false;
    bool inFrameList_ = false;  // in the engine's list of frame calls
    bool inLateList_ = false;
};

}  // namespace engine
