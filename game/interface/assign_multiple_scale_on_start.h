#pragma once
// Several elements popping in one after another each time the object is enabled (if
// OnEnableBool): element i grows from ScaleStart to ScaleEnd after initialDelay + i * DelayFactor
// seconds. Disabling the object throws the pops away.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "engine/tween/ease.h"

namespace game {

class AssignMultipleScaleOnStart : public engine::Component {
  public:
    glm::vec3 ScaleStart{0.0f};
    glm::vec3 ScaleEnd{1.0f};
    std::vector<engine::Ref<engine::Object>> ObjToScale;
    float speed = 0.5f;  // seconds
    bool OnEnableBool = false;
    float DelayFactor = 0.0f;  // added to the delay per element
    float initialDelay = 0.0f;
    engine::Ease SpeedType = engine::Ease::Linear;

    void OnEnable() override;
    void OnDisable() override;

    // Pops every element of ObjToScale in, in array order, DelayFactor apart; elements that are
    // gone are left out but keep their place in the order.
    void AssignScales();

  private:
    std::vector<engine::Ref<engine::Object>> popped_;
};

}  // namespace game
