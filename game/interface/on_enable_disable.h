#pragma once
// Hooks scene-configured calls to an object's appearance: OnEnableAction runs each time the
// object is enabled, OnDisableAction each time it is disabled (its scene closing included).
#include "engine/core/component.h"
#include "engine/ui/scene_event.h"

namespace game {

class OnEnableDisable : public engine::Component {
  public:
    engine::SceneEvent OnEnableAction;
    engine::SceneEvent OnDisableAction;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace game
