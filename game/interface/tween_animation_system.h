#pragma once
// Endless position, rotation and scale loops on its own object, authored per element: a button's
// pulse, a caption that breathes, a pointing hand that moves. They start when the object is enabled
// (if PlayOnEnable) and are thrown away when it is disabled, the object going back to the pose it
// had when they began, so showing it again never starts from mid-loop.
#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/tween/tween.h"

namespace game {

class TweenAnimationSystem : public engine::Component {
  public:
    glm::vec3 Movement{0.0f};
    glm::vec3 Rotation_{0.0f};  // Euler degrees
    glm::vec3 Scale{0.0f};
    float speed = 1.0f;  // seconds of one pass of each tween
    engine::Ease ease = engine::Ease::Linear;
    bool PlayOnEnable = true;

    bool enablePositionAnimation = false;
    bool LocalPosition = false;
    engine::LoopKind PositionLoopType = engine::LoopKind::Yoyo;
    float PositionDelay = 0.0f;

    bool enableRotationAnimation = false;
    bool LocalRotation = false;
    engine::LoopKind RotationLoopType = engine::LoopKind::Yoyo;
    float RotationDelay = 0.0f;

    bool enableScaleAnimation = false;
    engine::LoopKind ScaleLoopType = engine::LoopKind::Yoyo;
    float ScaleDelay = 0.0f;

    void OnEnable() override;
    void OnDisable() override;

    // Starts the enabled loops; every call adds new ones beside those already running.
    void PlayAnimation();
    // Pauses every tween running on the object, where it is.
    void StopAnimation();

  private:
    struct Pose {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
    };
    // The local pose before the first loop began, put back when the object is disabled.
    std::optional<Pose> rest_;
};

}  // namespace game
