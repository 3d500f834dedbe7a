#pragma once
// Plain values shared by the physics components and queries: force modes, detection modes,
// contacts, collisions and ray-cast hits.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

class Collider;
class RigidBody;

// How AddForce's vector is read.
enum class ForceMode {
    Force,           // newtons over the next step (scaled by the step and the mass)
    Acceleration,    // units/s² over the next step (mass ignored)
    Impulse,         // an instant change of momentum (divided by the mass)
    VelocityChange,  // an instant change of velocity (mass ignored)
};

// How a dynamic body finds what it hits. Both continuous modes sweep the body's shapes along
// their motion, so a fast small body cannot pass through a thin one; only bodies that ask pay for it.
enum class CollisionDetection {
    Discrete,
    Continuous,
    ContinuousSpeculative,
};

struct ContactPoint {
    glm::vec3 point{0.0f};    // on the touching surfaces (between the two witness points)
    glm::vec3 normal{0.0f};   // from the other collider towards the receiving one
    float separation = 0.0f;  // negative when the shapes overlap
};

// What a collision-enter call receives: the other side of the contact.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    RigidBody* rigidBody = nullptr;    // its body, or nullptr when it has none
    Collider* thisCollider = nullptr;  // the receiving side's collider
    std::vector<ContactPoint> contacts;
    glm::vec3 relativeVelocity{0.0f};  // the other body's velocity minus ours at first contact
};

// The nearest (or each) collider a ray met.
struct RaycastHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

namespace detail {
// A pointer to the world's record of a component; copies start without one, so a copied
// component never shares the original's physics objects.
template <class T>
struct Unshared {
    T* rec = nullptr;
    Unshared() = default;
    Unshared(const Unshared&) {}
    Unshared& operator=(const Unshared&) { return *this; }
};
}  // namespace detail

}  // namespace engine
