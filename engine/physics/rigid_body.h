#pragma once
// A rigid body: the object moves with the physics world (dynamic) or the world follows the
// object (kinematic). Its colliders are those at or below its object that have no nearer body.
// The settings below are public and may be changed at any time; the world takes them up at its
// next step.
#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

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
    void WakeUp();
    bool IsSleeping() const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsWorld;
    friend struct detail::Backend;
    detail::Unshared<detail::BodyRec> rec_;
    // Pending changes, applied at the next step (run-time state, not configuration).
    struct Pending {
        std::optional<glm::vec3> velocity;
        std::optional<glm::vec3> angularVelocity;
        glm::vec3 deltaV{0.0f};
        glm::vec3 force{0.0f};  // already divided by the mass: an acceleration for one step
        std::optional<glm::vec3> movePosition;
        std::optional<glm::quat> moveRotation;
    };
    Pending pending_;
};

}  // namespace engine
