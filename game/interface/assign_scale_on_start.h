#pragma once
// A one-shot pop-in: each time the object is enabled (if OnEnableBool) the element ObjToScale
// jumps to ScaleStart and grows to ScaleEnd, then the scene-configured OnComplete_ runs. Enabling
// it again mid-way restarts the pop; disabling throws the pop away, so OnComplete_ never fires for it.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "engine/tween/ease.h"
#include "engine/ui/scene_event.h"

namespace game {

class AssignScaleOnStart : public engine::Component {
  public:
    glm::vec3 ScaleStart{0.0f};
    glm::vec3 ScaleEnd{1.0f};
    engine::Ref<engine::Object> ObjToScale;
    float speed = 0.5f;  // seconds
    bool OnEnableBool = false;
    float Delay = 0.0f;
    engine::Ease SpeedType = engine::Ease::Linear;
    engine::SceneEvent OnComplete_;

    void OnEnable() override;
    void OnDisable() override;

    // Pops t_ in from ScaleStart to ScaleEnd after Delay s over `speed` s; its earlier tweens are
    // paused first.
    void AssignPosition(engine::Object* t_);

  private:
    // What this component has popped, whose tweens go when it is disabled.
    std::vector<engine::Ref<engine::Object>> popped_;
};

}  // namespace game
