/*
 * Adds up the time a body spends below both speed limits and puts it to sleep at the limit. One
 * fast frame, or a missing, kinematic or sleeping body, sets the count back to zero.
 */
#include "game/environment/fragment_rest.h"

#include <glm/glm.hpp>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/physics/rigid_body.h"

namespace game {
namespace {
const engine::Registration<FragmentRest> kRegistration("FragmentRest",
                                                       [](auto& t) { t.Field("body", &FragmentRest::body); });
}  // namespace

void FragmentRest::Frame() {
    engine::RigidBody* b = body.Get();
    if (!b || b->isKinematic || b->IsSleeping()) {
        still_ = 0.0f;
        return;
    }
    const bool still =
        glm::length(b->velocity()) < kStillSpeed && glm::length(b->angularVelocity()) < kStillSpeed;
    // With frames of 0.125 s, the second still frame in a row reaches 0.25 and triggers the sleep.
    still_ = still ? still_ + engine().time().delta : 0.0f;
    if (still_ >= kStillSeconds) {
        b->Sleep();
        still_ = 0.0f;
    }
}

}  // namespace game
