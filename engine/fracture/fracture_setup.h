#pragma once
// The hook through which a program sets up every object the fracture library gives a new mesh
// collider: each fragment of a demolition, and a fracture object that wakes with no collider of
// its own. It runs once per object, right after the collider, the body and the fracture
// component are in place and before the object's first physics step. One hook per engine:
//
//   engine::SetFragmentSetUp(engine, [](engine::FractureSetUp& s) {
//       for (engine::Renderer* r : s.renderers) r->castShadows = false;
//   });
#include <functional>
#include <span>
#include <vector>

#include "engine/core/identity.h"

namespace engine {

class Engine;
class Object;
class Fracture;
class MeshCollider;
class RigidBody;
class Renderer;

struct FractureSetUp {
    Object& object;
    Fracture& fracture;
    MeshCollider& collider;  // the new collider (the first, when a mesh of several pieces got one each)
    RigidBody* body;         // the object's rigid body, or nullptr
    // The object's own renderer first, then the renderer of the cut faces (a child) if any.
    std::span<Renderer* const> renderers;
    // A fragment of a demolition; false for a fracture object set up without a collider.
    bool fragment;
};

using FractureSetUpHook = std::function<void(FractureSetUp&)>;

// Installs the hook on the engine; an empty function removes it. A failure thrown by the hook is
// logged with the object's path and does not stop the demolition.
void SetFragmentSetUp(Engine& engine, FractureSetUpHook hook);
// Runs the engine's hook, if one is installed.
void RunFragmentSetUp(Engine& engine, FractureSetUp& setUp);

// Fragments are also made ahead of a demolition, inactive, for it to hand out (see fracture.h).
// This hook runs once on each of them, before the set-up hook ever has: a program whose set-up
// hook adds components of its own adds them here too, so that handing one out adds nothing.
using FragmentShellHook = std::function<void(Object& fragment)>;
void SetFragmentShellSetUp(Engine& engine, FragmentShellHook hook);
void RunFragmentShellSetUp(Engine& engine, Fracture& fracture);

namespace detail {
// The inactive object of the current scene that holds the fragments made ahead until they are
// handed out (made on first use, and again after a scene change), and how many it holds.
Object& FragmentsAheadHolder(Engine& engine);
bool IsFragmentsAheadHolder(Engine& engine, const Object* object);
size_t& FragmentsMadeAhead(Engine& engine);
// Fragments that shrank away, kept to be handed out again by a later demolition instead of new
// objects (oldest first; entries whose object is gone are dropped as they are met).
std::vector<Ref<Object>>& RetiredFragments(Engine& engine);
// Cuts made ahead of demolitions share a time budget per frame (at least one cut a frame).
bool FractureBudgetLeft(Engine& engine);
void SpendFractureBudget(Engine& engine, double seconds);
}  // namespace detail

}  // namespace engine
