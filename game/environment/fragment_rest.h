#pragma once
// Puts a fragment's body to sleep once it has lain still for a moment. Debris lives only a few
// seconds before it shrinks away, and a body left to fall asleep by itself stays awake for about
// two of them after it comes to rest: the cost of a frame with a few hundred fragments is their
// contacts with the ground while awake. Anything that touches a sleeping fragment wakes it.
#include "engine/core/component.h"
#include "engine/core/identity.h"

namespace engine {
class RigidBody;
}

namespace game {

class FragmentRest : public engine::Component {
  public:
    // Slower than this (units per second, and radians per second turning) for kStillSeconds
    // counts as at rest. A body thrown straight up stays below kStillSpeed for 2 * 1 / 9.81 s,
    // about 0.2 s, at the top of its flight, so a fragment in the air is never put to sleep.
    static constexpr float kStillSpeed = 1.0f;
    static constexpr float kStillSeconds = 0.25f;

    engine::Ref<engine::RigidBody> body;

    void Frame() override;
    // A fragment handed out again starts its count afresh.
    void OnEnable() override { still_ = 0.0f; }

  private:
    float still_ = 0.0f;
};

}  // namespace game
