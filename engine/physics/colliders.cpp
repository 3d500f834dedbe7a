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
    s.points = &points;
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
