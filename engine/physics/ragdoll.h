#pragma once
// A ragdoll: the rigid bodies under an animated model (the model included). Kinematic, they
// follow the animation; released, they fall as one figure held together by their joints.
#include <vector>

#include "engine/core/component.h"

namespace engine {

class RigidBody;

class Ragdoll : public Component {
  public:
    bool startKinematic = true;  // following the animation when it wakes

    // The bodies at and under this object, including those on inactive children.
    std::vector<RigidBody*> bodies() const;
    // Kinematic: every body follows its transform, gravity off. Simulated: gravity on, they fall.
    void SetKinematic(bool kinematic);
    bool isKinematic() const { return kinematic_; }

    void Wake() override;

  private:
    bool kinematic_ = true;
};

}  // namespace engine
