#pragma once
// A rigid body: the object moves with the physics world (dynamic) or the world follows the
// object (kinematic). Its colliders are those at or below its object that have no nearer body.
// The settings below are public and may be changed at any time; the world takes them up at its
// next step.
//
// Shape: a body whose one solid collider sits at the body's origin and orientation (on its own
// object with a zero centre, or on a child object that is not moved or turned) is simulated with
// that bare shape. Otherwise (several solids, or one set off by its centre or by a child's pose)
// it is a compound that keeps each shape where it is about the body's origin. Either way the body
// turns about its origin, with the inertia of its shapes' bounding box, so both behave alike.
//
// Parking, for pooled bodies (projectiles, fragments): a dynamic body that sets
// parkOutsideBounds is parked when its centre leaves the world's active bounds; one that sets
// parkAtRest is parked when it falls asleep. A parked body is out of the world: no contacts, no
// calls, no queries find it, and it costs nothing per step. It keeps its pose and reports
// parked(), a velocity of zero and IsSleeping(). A body tied by a joint is never parked.
// It comes back, placed where its object is at that time and still unless given a velocity, when
// it is handed out again, by any of: SetVelocity, SetAngularVelocity, AddForce (or an explosion
// that reaches it), MovePosition, MoveRotation, WakeUp, or its object being deactivated and
// activated (or the body disabled and enabled). Changing its settings or moving its transform
// alone does not bring it back; those are taken up when it returns.
#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

class btRigidBody;

namespace engine {

namespace detail {
struct Backend;
struct BodyRec;
}  // namespace detail

class RigidBody : public Component {
  public:
    float mass = 1.0f;          // must be > 0; a bad value is reported and 1 is used
    float drag = 0.0f;          // linear damping per second
    float angularDrag = 0.05f;  // angular damping per second
    // Slower than this (units per second, and radians per second turning) for two seconds, the
    // body falls asleep; piles of debris settle sooner with a higher value.
    float sleepThreshold = 0.1f;
    bool useGravity = true;
    bool isKinematic = false;
    bool freezeRotation = false;
    CollisionDetection collisionDetection = CollisionDetection::Discrete;
    bool parkOutsideBounds = false;  // parked when it leaves the world's active bounds
    bool parkAtRest = false;         // parked when it falls asleep

    // Velocity in units per second (a kinematic body reports the motion of its last step).
    glm::vec3 velocity() const;
    // Sets the velocity at the next step; ignored while kinematic.
    void SetVelocity(const glm::vec3& v);
    // Angular velocity in radians per second, world axes.
    glm::vec3 angularVelocity() const;
    void SetAngularVelocity(const glm::vec3& w);

    // Adds a force or velocity change at the centre, taken up at the next step; ignored while kinematic.
    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    // Pushes along the direction from the centre (lowered by upwardsModifier) to the body, at full
    // strength at the centre, falling linearly to nothing at radius (radius <= 0: no fall-off).
    void AddExplosionForce(float strength, const glm::vec3& centre, float radius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);
    // Kinematic bodies: the pose the body takes at the next step (the object is moved then).
    void MovePosition(const glm::vec3& position);
    void MoveRotation(const glm::quat& rotation);

    // Sleeping bodies cost nothing until something touches them or they are woken.
    void Sleep();
    // Wakes a sleeping body; brings a parked one back.
    void WakeUp();
    bool IsSleeping() const;
    // Out of the world until it is handed out again (see above).
    bool parked() const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsWorld;
    friend struct detail::Backend;
    // Brings the body back if it is parked: it is being handed out again.
    void Return();
    detail::Unshared<detail::BodyRec> rec_;
    // rec_'s Bullet body, set and cleared with it: a velocity read each frame for every arrow in
    // flight goes to it without a stop at the record.
    detail::Unshared<btRigidBody> bt_;
    // Pending changes, applied at the next step (run-time state, not configuration).
    struct Pending {
        std::optional<glm::vec3> velocity;
        std::optional<glm::vec3> angularVelocity;
        glm::vec3 deltaV{0.0f};
        glm::vec3 force{0.0f};  // already divided by the mass: an acceleration for one step
        std::optional<glm::vec3> movePosition;
        std::optional<glm::quat> moveRotation;
        bool any = false;  // something above is set
    };
    Pending pending_;
};

}  // namespace engine
