/*
 * Describes each collider kind as a ShapeDesc in local, unscaled space and ties colliders to the
 * physics world. Enabling a component adds it to the world and disabling removes it, while the
 * world box is worked out from the shape and transform alone, so it needs no world entry.
 */
#include <algorithm>
#include <limits>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_backend.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace engine {

RigidBody* Collider::attachedBody() const {
    return rec_.rec && rec_.rec->body ? rec_.rec->body->rb : nullptr;
}

WorldBox Collider::WorldBounds() const {
    const ShapeDesc s = shape();
    glm::vec3 lo = s.center - s.size * 0.5f;
    glm::vec3 hi = s.center + s.size * 0.5f;
    if (s.kind == ShapeDesc::Kind::Sphere || s.kind == ShapeDesc::Kind::Capsule) {
        glm::vec3 half(s.radius);
        // Radius 0.5, height 2 and axis 1 give half extents of 0.5, 1, 0.5. The axis is checked
        // because direction is a plain int field; a value out of range leaves a sphere's box.
        if (s.kind == ShapeDesc::Kind::Capsule && s.axis >= 0 && s.axis < 3)
            half[s.axis] = std::max(s.radius, s.height * 0.5f);
        lo = s.center - half;
        hi = s.center + half;
    } else if (s.kind == ShapeDesc::Kind::Hull) {
        // A hull without points shrinks to the object's origin.
        lo = hi = glm::vec3(0.0f);
        if (s.points && !s.points->empty()) {
            lo = hi = s.points->front();
            for (const glm::vec3& p : *s.points) lo = glm::min(lo, p), hi = glm::max(hi, p);
        }
    }
    // The eight corners, carried into the world.
    const glm::mat4 m = transform().localToWorld();
    // Starts inside out so the first corner sets both ends. Rotation makes the box looser than the
    // shape: a unit cube turned 45 degrees about Y measures about 1.41 across.
    WorldBox box{glm::vec3(std::numeric_limits<float>::max()),
                 glm::vec3(std::numeric_limits<float>::lowest())};
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        const glm::vec3 w(m * glm::vec4(corner, 1.0f));
        box.min = glm::min(box.min, w);
        box.max = glm::max(box.max, w);
    }
    return box;
}

void Collider::OnEnable() {
    engine().physics().AddCollider(*this);
}
void Collider::OnDisable() {
    engine().physics().RemoveCollider(*this);
}

ShapeDesc BoxCollider::shape() const {
    ShapeDesc s;
    s.kind = ShapeDesc::Kind::Box;
    s.center = center;
    s.size = size;
    return s;
}

ShapeDesc SphereCollider::shape() const {
    ShapeDesc s;
    s.kind = ShapeDesc::Kind::Sphere;
    s.center = center;
    s.radius = radius;
    return s;
}

ShapeDesc CapsuleCollider::shape() const {
    ShapeDesc s;
    s.kind = ShapeDesc::Kind::Capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    s.axis = direction;
    return s;
}

void MeshCollider::SetPoints(std::vector<glm::vec3> newPoints) {
    points = std::move(newPoints);
    ++version_;
}

ShapeDesc MeshCollider::shape() const {
    ShapeDesc s;
    s.kind = ShapeDesc::Kind::Hull;
    // Points at this component's own list, so the description must not outlive the collider.
    s.points = &points;
    // Mixing in the count also changes the version when points is edited directly to another
    // length. An edit that keeps the length must go through SetPoints to be noticed.
    s.version = version_ ^ (uint64_t(points.size()) << 40);
    return s;
}

namespace {
const Registration<Collider> kCollider("Collider",
                                       [](auto& t) { t.Field("isTrigger", &Collider::isTrigger); });
const Registration<BoxCollider, Collider> kBox("BoxCollider", [](auto& t) {
    t.Field("center", &BoxCollider::center);
    t.Field("size", &BoxCollider::size);
});
const Registration<SphereCollider, Collider> kSphere("SphereCollider", [](auto& t) {
    t.Field("center", &SphereCollider::center);
    t.Field("radius", &SphereCollider::radius);
});
const Registration<CapsuleCollider, Collider> kCapsule("CapsuleCollider", [](auto& t) {
    t.Field("center", &CapsuleCollider::center);
    t.Field("radius", &CapsuleCollider::radius);
    t.Field("height", &CapsuleCollider::height);
    t.Field("direction", &CapsuleCollider::direction);
});
const Registration<MeshCollider, Collider> kMesh("MeshCollider",
                                                 [](auto& t) { t.Field("points", &MeshCollider::points); });
}  // namespace

}  // namespace engine
