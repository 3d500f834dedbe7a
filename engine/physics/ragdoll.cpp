/*
 * Gathers the rigid bodies below an object afresh on each request and switches them together
 * between following their transforms and falling; waking applies the configured starting state.
 */
#include "engine/physics/ragdoll.h"

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/physics/rigid_body.h"

namespace engine {

std::vector<RigidBody*> Ragdoll::bodies() const {
    return object().GetComponentsInChildren<RigidBody>(true);
}

void Ragdoll::SetKinematic(bool kinematic) {
    kinematic_ = kinematic;
    // Overwrites each body's own gravity setting, so one configured without gravity falls too once
    // released.
    for (RigidBody* body : bodies()) {
        body->isKinematic = kinematic;
        body->useGravity = !kinematic;
    }
}

void Ragdoll::Wake() {
    SetKinematic(startKinematic);
}

namespace {
const Registration<Ragdoll> kRagdoll("Ragdoll", [](auto& t) {
    t.Field("startKinematic", &Ragdoll::startKinematic);
    t.Operation("SetKinematic", &Ragdoll::SetKinematic);
});
}  // namespace

}  // namespace engine
