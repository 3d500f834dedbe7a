#pragma once
// A joint ties its object's rigid body to another at an anchor: the anchor point stays shared
// and the bodies may turn against each other within a cone (swing) and a twist about the axis.
// The joint holds while both bodies are in the world; it is made from their poses at that time.
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "engine/physics/physics_types.h"

namespace engine {

class RigidBody;
namespace detail {
struct Backend;
struct JointRec;
}  // namespace detail

class Joint : public Component {
  public:
    Ref<RigidBody> connectedBody;      // the other body; empty: pinned to the world at the anchor
    glm::vec3 anchor{0.0f};            // in this object's local space
    glm::vec3 axis{0.0f, 1.0f, 0.0f};  // twist axis, local
    float swingLimit = 45.0f;          // degrees
    float twistLimit = 30.0f;          // degrees

    // The anchor in world space as seen by this body.
    glm::vec3 worldAnchor() const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsWorld;
    friend struct detail::Backend;
    detail::Unshared<detail::JointRec> rec_;
};

}  // namespace engine
