#pragma once
// The trigger volume in front of an unarmored enemy: an obstacle marker ("Ray") turns it.
#include "engine/core/component.h"
#include "engine/core/identity.h"

namespace game {

class EnemyController;

class AheadDetection : public engine::Component {
  public:
    engine::Ref<EnemyController> EC;

    void TriggerEnter(engine::Collider& other) override;
};

}  // namespace game
