#pragma once
// A button: pressing it (see ui_input.h) runs its scene-configured event.
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "engine/ui/image.h"
#include "engine/ui/scene_event.h"

namespace engine {

class Button : public Component {
  public:
    bool interactable = true;
    SceneEvent onClick;
    // The image that shows the button's state; its tint follows the colours below.
    Ref<Image> targetGraphic;
    glm::vec4 normalColor{1.0f};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Can a press reach it now? Active in the hierarchy, enabled and interactable.
    bool CanPress() const { return isActiveAndEnabled() && interactable; }
    // Runs onClick when the button can be pressed; true when it ran. Failures are logged.
    bool Press();
    void SetInteractable(bool value);

    void Wake() override { ApplyTint(); }
    void LateFrame() override { ApplyTint(); }

  private:
    void ApplyTint();
};

}  // namespace engine
