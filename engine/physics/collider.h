#pragma once
// Colliders: shapes that take part in contacts, trigger volumes and queries. A collider belongs
// to the nearest enabled rigid body at or above its object (it moves with that body); with no
// body it follows its own transform. Sizes follow the object's scale. Disabling a collider or
// deactivating its object takes it out of the world.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

namespace engine {

class RigidBody;
class PhysicsWorld;
namespace detail {
struct Backend;
struct ColliderRec;
}  // namespace detail

// What a collider's shape is, in its object's local space before scaling.
struct ShapeDesc {
    enum class Kind { Box, Sphere, Capsule, Hull };
    Kind kind = Kind::Box;
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};                            // box: full size
    float radius = 0.5f;                             // sphere, capsule
    float height = 2.0f;                             // capsule: end to end, caps included
    int axis = 1;                                    // capsule: 0 = X, 1 = Y, 2 = Z
    const std::vector<glm::vec3>* points = nullptr;  // hull
    uint64_t version = 0;                            // hull: bumps when the points change
};

// An axis-aligned box in world space.
struct WorldBox {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};

class Collider : public Component {
  public:
    // A trigger volume reports trigger calls and never pushes anything.
    bool isTrigger = false;

    // The world box around the shape where its object is now (in the world or not).
    WorldBox WorldBounds() const;

    // The body this collider moves with, or nullptr (also while not in the world).
    RigidBody* attachedBody() const;
    // The shape, read by the world when the collider enters it and whenever it changes.
    virtual ShapeDesc shape() const = 0;

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsWorld;
    friend struct detail::Backend;
    detail::Unshared<detail::ColliderRec> rec_;
};

class BoxCollider : public Collider {
  public:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    ShapeDesc shape() const override;
};

class SphereCollider : public Collider {
  public:
    glm::vec3 center{0.0f};
    float radius = 0.5f;
    ShapeDesc shape() const override;
};

class CapsuleCollider : public Collider {
  public:
    enum Direction { X = 0, Y = 1, Z = 2 };
    glm::vec3 center{0.0f};
    float radius = 0.5f;
    float height = 2.0f;  // end to end, caps included
    int direction = Y;
    ShapeDesc shape() const override;
};

// The convex hull of a list of local points (a fragment's mesh, for example).
class MeshCollider : public Collider {
  public:
    std::vector<glm::vec3> points;
    // Replaces the points; the world rebuilds the hull at its next step.
    void SetPoints(std::vector<glm::vec3> newPoints);
    ShapeDesc shape() const override;

  private:
    uint64_t version_ = 1;
};

}  // namespace engine
