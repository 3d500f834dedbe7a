#pragma once
// The enemy arrival volume: an enemy that reaches it during play dies at once (and counts as a
// kill). In the main menu it does nothing; enemies keep away from it there.
#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace game {

class GameOverTrigger : public engine::Component {
  public:
    // Name given to an enemy on its way out, so it is killed only once.
    static constexpr const char* kRemovedName = "E_";

    void TriggerStay(engine::Collider& other) override;
    // World distance from the point to the volume's box (0 inside); very far without a box.
    float DistanceTo(const glm::vec3& point) const;
};

}  // namespace game
