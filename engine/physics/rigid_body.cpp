/*
 * Sits between game code and the simulated body: setters and forces gather in pending_ for the
 * world to apply, while getters prefer a pending value to the simulated one, so a caller reads
 * back what it has just set. Enabling and disabling enter and remove the body. Changes that count
 * as handing the body out go through Return, which brings a parked one back.
 */
#include "engine/physics/rigid_body.h"

#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/physics/physics_backend.h"
#include "engine/physics/physics_world.h"

namespace engine {

using detail::ToBt;
using detail::ToGlm;

namespace {
bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// Guards the divisions in AddForce: a zero, negative, NaN or infinite mass counts as 1.
float SafeMass(float m) {
    return m > 0.0f && std::isfinite(m) ? m : 1.0f;
}
}  // namespace

void RigidBody::OnEnable() {
    engine().physics().AddBody(*this);
}
void RigidBody::OnDisable() {
    engine().physics().RemoveBody(*this);
}

// Adds pending velocity changes to the pending or simulated velocity: after SetVelocity to 5 up
// and an upward impulse of 4 at mass 2, this reads 7 up before any step.
glm::vec3 RigidBody::velocity() const {
    glm::vec3 v = pending_.velocity ? *pending_.velocity
                  : bt_.rec         ? ToGlm(bt_.rec->getLinearVelocity())
                                    : glm::vec3(0.0f);
    return v + pending_.deltaV;
}

void RigidBody::Return() {
    if (rec_.rec && rec_.rec->parked) engine().physics().UnparkBody(*this);
}

void RigidBody::SetVelocity(const glm::vec3& v) {
    if (!Finite(v)) return;
    pending_.velocity = v;
    // Changes added earlier are dropped, as the new velocity replaces them; those added afterwards
    // still count. Pending force is kept.
    pending_.deltaV = glm::vec3(0.0f);
    pending_.any = true;
    Return();
}

glm::vec3 RigidBody::angularVelocity() const {
    if (pending_.angularVelocity) return *pending_.angularVelocity;
    return rec_.rec ? ToGlm(rec_.rec->bt->getAngularVelocity()) : glm::vec3(0.0f);
}

void RigidBody::SetAngularVelocity(const glm::vec3& w) {
    if (!Finite(w)) return;
    pending_.angularVelocity = w;
    pending_.any = true;
    Return();
}

// Sums everything into two mass-free totals, an acceleration and a velocity change. With mass 2, a
// Force of 10 adds 5 to the first and an Impulse of 10 adds 5 to the second.
void RigidBody::AddForce(const glm::vec3& force, ForceMode mode) {
    if (isKinematic || !Finite(force)) return;
    pending_.any = true;
    Return();
    switch (mode) {
        case ForceMode::Force:
            pending_.force += force / SafeMass(mass);
            break;
        case ForceMode::Acceleration:
            pending_.force += force;
            break;
        case ForceMode::Impulse:
            pending_.deltaV += force / SafeMass(mass);
            break;
        case ForceMode::VelocityChange:
            pending_.deltaV += force;
            break;
    }
}

void RigidBody::AddExplosionForce(float strength, const glm::vec3& centre, float radius,
                                  float upwardsModifier, ForceMode mode) {
    const glm::vec3 at = transform().position();
    float falloff = 1.0f;
    if (radius > 0.0f) {
        // Distance is measured from the real centre, not the lowered one. With radius 10, a body
        // 2.5 away gets 0.75 of the strength; at 10 or more it gets nothing and stays parked if it
        // was.
        const float d = glm::length(at - centre);
        if (d >= radius) return;
        falloff = 1.0f - d / radius;
    }
    glm::vec3 dir = at - (centre - glm::vec3(0.0f, upwardsModifier, 0.0f));
    const float len = glm::length(dir);
    // A body practically at the lowered centre has no direction to normalise, so it is pushed
    // straight up.
    dir = len > 1e-6f ? dir / len : glm::vec3(0.0f, 1.0f, 0.0f);
    AddForce(dir * (strength * falloff), mode);
}

void RigidBody::MovePosition(const glm::vec3& position) {
    if (!Finite(position)) return;
    pending_.movePosition = position;
    pending_.any = true;
    Return();
}

void RigidBody::MoveRotation(const glm::quat& rotation) {
    pending_.moveRotation = glm::normalize(rotation);
    pending_.any = true;
    Return();
}

void RigidBody::Sleep() {
    if (rec_.rec && !rec_.rec->parked && !isKinematic) {
        rec_.rec->bt->setLinearVelocity(btVector3(0, 0, 0));
        rec_.rec->bt->setAngularVelocity(btVector3(0, 0, 0));
        // Forced, because Bullet's plain setter leaves a body alone whose deactivation is
        // disabled.
        rec_.rec->bt->forceActivationState(ISLAND_SLEEPING);
    }
}

void RigidBody::WakeUp() {
    if (!rec_.rec) return;
    Return();
    // Passing true makes Bullet activate kinematic bodies as well, which it otherwise skips.
    rec_.rec->bt->activate(true);
}

bool RigidBody::IsSleeping() const {
    return rec_.rec && (rec_.rec->parked || !rec_.rec->bt->isActive());
}

bool RigidBody::parked() const {
    return rec_.rec && rec_.rec->parked;
}

namespace {
const Registration<RigidBody> kRigidBody("RigidBody", [](auto& t) {
    t.Field("mass", &RigidBody::mass);
    t.Field("drag", &RigidBody::drag);
    t.Field("angularDrag", &RigidBody::angularDrag);
    t.Field("sleepThreshold", &RigidBody::sleepThreshold);
    t.Field("useGravity", &RigidBody::useGravity);
    t.Field("isKinematic", &RigidBody::isKinematic);
    t.Field("freezeRotation", &RigidBody::freezeRotation);
    t.Field("collisionDetection", &RigidBody::collisionDetection,
            {CollisionDetection::Discrete, CollisionDetection::Continuous,
             CollisionDetection::ContinuousSpeculative});
    t.Field("parkOutsideBounds", &RigidBody::parkOutsideBounds);
    t.Field("parkAtRest", &RigidBody::parkAtRest);
    t.Operation("WakeUp", &RigidBody::WakeUp);
});
}  // namespace

}  // namespace engine
