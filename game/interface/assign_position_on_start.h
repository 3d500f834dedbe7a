#pragma once
// A one-shot slide-in: each time the object is enabled (if OnEnableBool) the element ObjToMove
// jumps to PosStart and moves to PosEnd (local positions). Disabling throws the slide away.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "engine/tween/ease.h"

namespace game {

class AssignPositionOnStart : public engine::Component {
  public:
    glm::vec3 PosStart{0.0f};
    glm::vec3 PosEnd{0.0f};
    engine::Ref<engine::Object> ObjToMove;
    float speed = 0.5f;  // seconds
    float delay = 0.0f;
    engine::Ease SpeedType = engine::Ease::Linear;
    bool OnEnableBool = false;

    void OnEnable() override;
    void OnDisable() override;

    // Slides t_ from PosStart to PosEnd after `delay` s over `speed` s; its earlier tweens are
    // paused first.
    void AssignPosition(engine::Object* t_);

  private:
    std::vector<engine::Ref<engine::Object>> moved_;
};

}  // namespace game
