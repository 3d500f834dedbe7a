#pragma once
// What the physics world did lately, for a debug view: the touching points after the last step
// and the queries asked during the current frame. Gathered only while capture is on; off, a step
// and a query pay one branch. The lists are kept between frames, so a steady frame allocates
// nothing once they have grown.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/identity.h"

namespace engine {

class Collider;

// One touching point of two colliders after the last step.
struct DebugContact {
    glm::vec3 point{0.0f};
    // From b towards a: the push a gets. When only one side moves as a dynamic body, that side
    // is a, so the normal points away from what it rests on.
    glm::vec3 normal{0.0f};
    float separation = 0.0f;  // negative when the shapes overlap
    Ref<Collider> a;
    Ref<Collider> b;
    bool trigger = false;  // a trigger volume or a mover's capsule: it overlaps, nothing is pushed
};

// One query as asked, with what it found.
struct DebugQuery {
    enum class Kind {
        Ray,             // the nearest hit
        RayAll,          // every hit; `hit` is the nearest, `hits` their number
        Sphere,          // an overlap test: `radius` about `origin`; `hits` colliders found
        CapsuleSweep,    // a mover's capsule moved along the ray
        CapsuleOverlap,  // a mover's capsule at `origin`; the hit normal is the push out
    };
    Kind kind = Kind::Ray;
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f};  // unit; zero for overlaps
    float length = 0.0f;        // as far as the query looked
    float radius = 0.0f;        // spheres and capsules
    float halfHeight = 0.0f;    // capsules
    bool hit = false;
    glm::vec3 hitPoint{0.0f};
    glm::vec3 hitNormal{0.0f};
    float hitDistance = 0.0f;  // along the ray; the push's length for a capsule overlap
    int hits = 0;

    glm::vec3 end() const {
        return hit && direction != glm::vec3(0.0f) ? hitPoint : origin + direction * length;
    }
};

class PhysicsDebug {
  public:
    bool capturing() const { return capturing_; }
    // Touching points after the last step run while capturing (empty before one).
    const std::vector<DebugContact>& contacts() const { return contacts_; }
    // Queries of the frame the world last saw a query in; see PhysicsWorld::debug.
    const std::vector<DebugQuery>& queries() const { return queries_; }
    uint64_t contactStep() const { return contactStep_; }

  private:
    friend class PhysicsWorld;
    void SetCapturing(bool on);
    // Empties the query list when `frame` is not the one it holds.
    void Roll(uint64_t frame);
    void Add(uint64_t frame, const DebugQuery& q);

    bool capturing_ = false;
    std::vector<DebugContact> contacts_;
    std::vector<DebugQuery> queries_;
    uint64_t queryFrame_ = 0;
    uint64_t contactStep_ = 0;
};

}  // namespace engine
