#pragma once
// The engine's one physics world (not per scene, so surviving objects keep their bodies).
// Components enter it when enabled and leave it when disabled, deactivated or destroyed;
// entries are taken up at the next step or query.
//
// Calls: trigger calls between a trigger volume and any collider where at least one side has a
// rigid body or a capsule mover (a collider with no body counts as the mover's when a mover sits
// at or above it); collision-enter calls when two colliders start touching and at least one is a
// dynamic body, or both are bodies. Calls go to the enabled components of the collider's object
// and, if different, of its body's object. They are made after the world has stepped, from
// copied lists, so they may add, disable or destroy colliders. A trigger-exit is made when the
// other side leaves, is disabled or is deactivated; a destroyed side gets none.
//
// Sleeping: the contacts of two sleeping sides (a static collider counts as sleeping while it
// stays still) are not read again; the pair keeps the state it had when they fell asleep, so a
// touching pair goes on getting trigger-stay calls and gets no new collision-enter when it wakes
// still touching.
//
// Parking: a dynamic body that asks for it (RigidBody::parkOutsideBounds, parkAtRest) is taken
// out of the world once its centre leaves the active bounds or once it falls asleep; see
// rigid_body.h for how it comes back. Leaving is like being deactivated for the other side of
// each trigger pair it was in (a trigger-exit); the parked body itself gets no calls.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/tags_layers.h"
#include "engine/physics/physics_debug.h"
#include "engine/physics/physics_types.h"

namespace engine {

class Engine;
class Collider;
class RigidBody;
class Joint;
class CapsuleMover;
namespace detail {
struct Backend;
}

class PhysicsWorld {
  public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // One fixed step: trigger-stay calls, kinematic bodies follow their transforms, the world
    // steps, dynamic bodies write back, then trigger-enter, trigger-exit and collision-enter calls.
    void Step(float dt);

    glm::vec3 gravity() const;
    void SetGravity(const glm::vec3& g);

    // The nearest collider on a ray of the given length (no hit for a zero direction, a bad
    // length or a ray that starts inside a shape). Trigger volumes only when asked for.
    std::optional<RaycastHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                      uint32_t layerMask = kAllLayers, bool hitTriggers = false);
    // Every collider on the ray, nearest first.
    std::vector<RaycastHit> RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                       uint32_t layerMask = kAllLayers, bool hitTriggers = false);
    // The same into `hits` (cleared first), so a caller that keeps the list allocates nothing.
    void RaycastAll(std::vector<RaycastHit>& hits, glm::vec3 origin, glm::vec3 direction, float maxDistance,
                    uint32_t layerMask = kAllLayers, bool hitTriggers = false);
    // Every collider touching or inside the sphere, each once. Capsule movers are not colliders
    // for queries (rays and spheres meet a walker's ragdoll, not its capsule).
    std::vector<Collider*> OverlapSphere(glm::vec3 centre, float radius, uint32_t layerMask = kAllLayers,
                                         bool hitTriggers = false);
    // The same into `found` (cleared first).
    void OverlapSphere(std::vector<Collider*>& found, glm::vec3 centre, float radius,
                       uint32_t layerMask = kAllLayers, bool hitTriggers = false);

    // The box that parkable bodies stay in: the level's extent, grown by margin on every side. A
    // body asking for it is parked once its centre is outside; bodies already outside are
    // parked at the next step.
    void SetActiveBounds(const glm::vec3& min, const glm::vec3& max, float margin = 0.0f);
    // No bounds: nothing is parked for where it is (bodies parked so far stay parked).
    void ClearActiveBounds();
    // Bodies parked now.
    int parkedCount() const;

    // Bullet objects currently in the broadphase (tests and benchmarks read it).
    int objectCount() const;
    // Steps run so far.
    uint64_t stepCount() const { return steps_; }

    // ---- used by the physics components ----
    void AddBody(RigidBody& body);
    void RemoveBody(RigidBody& body);
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void AddJoint(Joint& joint);
    void RemoveJoint(Joint& joint);
    // A parked body is handed out again: it enters the world at the next step or query.
    void UnparkBody(RigidBody& body);

    // A capsule sweep for movers: the first solid the capsule meets moving from -> to.
    struct SweepHit {
        float fraction = 1.0f;
        glm::vec3 normal{0.0f};
        glm::vec3 point{0.0f};
    };
    std::optional<SweepHit> SweepCapsule(const CapsuleMover& mover, float radius, float halfHeight,
                                         const glm::vec3& from, const glm::vec3& to);
    // The deepest overlap of a capsule with solids: the push that separates them, or zero.
    glm::vec3 CapsulePenetration(const CapsuleMover& mover, float radius, float halfHeight,
                                 const glm::vec3& at);

    // The debug view (see physics_debug.h): contacts and queries are gathered only while on.
    // Turning it off empties both lists.
    void SetDebugCapture(bool on);
    // The contacts after the last step and the queries of the current frame so far; read
    // between frames, the frame just run's (a frame that asked nothing shows none).
    const PhysicsDebug& debug();

    Engine& engine() const { return engine_; }

  private:
    friend struct detail::Backend;
    void Flush();
    void DispatchCalls();
    void CaptureContacts();
    void RecordQuery(const DebugQuery& q);

    Engine& engine_;
    std::unique_ptr<detail::Backend> backend_;
    uint64_t steps_ = 0;
    PhysicsDebug debug_;
};

}  // namespace engine
