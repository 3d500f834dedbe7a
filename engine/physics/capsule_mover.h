#pragma once
// A capsule mover walks an object through the world without a rigid body: Move sweeps an
// upright capsule, slides along what it meets, climbs steps up to stepOffset and walks up
// slopes up to slopeLimit. It ignores trigger volumes, other movers and the colliders of its
// own object and children (a ragdoll under the model). Rigid bodies pass through it; trigger
// volumes see it as a collider.
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/physics/collider.h"

namespace engine {

enum CollisionFlags : uint32_t {
    CollidedNone = 0,
    CollidedSides = 1,
    CollidedAbove = 2,
    CollidedBelow = 4,
};

class CapsuleMover : public Collider {
  public:
    float slopeLimit = 45.0f;        // degrees; steeper surfaces are walls
    float stepOffset = 0.3f;         // highest step climbed
    float skinWidth = 0.08f;         // gap kept from surfaces
    float minMoveDistance = 0.001f;  // shorter moves are ignored
    glm::vec3 center{0.0f};          // capsule centre in the object's space
    float radius = 0.5f;
    float height = 2.0f;  // end to end, caps included

    // Moves the object by delta (world units), stopping at and sliding along what it meets.
    // Returns where it collided this move.
    uint32_t Move(const glm::vec3& delta);
    // Standing on a walkable surface after the last move.
    bool isGrounded() const { return (flags_ & CollidedBelow) != 0; }
    uint32_t collisionFlags() const { return flags_; }
    // The motion of this frame's moves per second of frame time.
    glm::vec3 velocity() const { return velocity_; }
    // Copies the seven capsule settings from another mover.
    void CopySettings(const CapsuleMover& other);

    ShapeDesc shape() const override;

  private:
    uint32_t flags_ = CollidedNone;
    glm::vec3 velocity_{0.0f};
    glm::vec3 frameMotion_{0.0f};
    uint64_t frame_ = 0;
};

}  // namespace engine
