/*
 * Runs up to three endless tweens, for position, rotation and scale, on the component's own
 * object. PlayAnimation saves the local pose in rest_ and then adds one tween per enabled channel.
 * StopAnimation and OnDisable both pause the tweens, but only OnDisable writes the saved pose back
 * and forgets it.
 */
#include "game/interface/tween_animation_system.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/tween/tweens.h"

namespace game {
namespace {
const engine::Registration<TweenAnimationSystem> kRegistration("TweenAnimationSystem", [](auto& t) {
    t.Field("Movement", &TweenAnimationSystem::Movement);
    t.Field("Rotation_", &TweenAnimationSystem::Rotation_);
    t.Field("Scale", &TweenAnimationSystem::Scale);
    t.Field("speed", &TweenAnimationSystem::speed);
    t.Field("ease", &TweenAnimationSystem::ease);
    t.Field("PlayOnEnable", &TweenAnimationSystem::PlayOnEnable);
    t.Field("enablePositionAnimation", &TweenAnimationSystem::enablePositionAnimation);
    t.Field("LocalPosition", &TweenAnimationSystem::LocalPosition);
    t.Field("PositionLoopType", &TweenAnimationSystem::PositionLoopType);
    t.Field("PositionDelay", &TweenAnimationSystem::PositionDelay);
    t.Field("enableRotationAnimation", &TweenAnimationSystem::enableRotationAnimation);
    t.Field("LocalRotation", &TweenAnimationSystem::LocalRotation);
    t.Field("RotationLoopType", &TweenAnimationSystem::RotationLoopType);
    t.Field("RotationDelay", &TweenAnimationSystem::RotationDelay);
    t.Field("enableScaleAnimation", &TweenAnimationSystem::enableScaleAnimation);
    t.Field("ScaleLoopType", &TweenAnimationSystem::ScaleLoopType);
    t.Field("ScaleDelay", &TweenAnimationSystem::ScaleDelay);
    t.Operation("PlayAnimation", &TweenAnimationSystem::PlayAnimation);
    t.Operation("StopAnimation", &TweenAnimationSystem::StopAnimation);
});
}  // namespace

void TweenAnimationSystem::OnEnable() {
    if (PlayOnEnable) PlayAnimation();
}

void TweenAnimationSystem::OnDisable() {
    // Pausing comes before the pose is restored, so that no running tween writes over it.
    engine().tweens().PauseAll(object());
    // No pose is held if PlayAnimation has not run since the last disable; the transform is then
    // left alone.
    if (!rest_) return;
    engine::Transform& t = transform();
    t.localPosition = rest_->position;
    t.localRotation = rest_->rotation;
    t.localScale = rest_->scale;
    // Forgetting the pose lets the next PlayAnimation record a fresh one, including any move made
    // in the meantime.
    rest_.reset();
}

void TweenAnimationSystem::PlayAnimation() {
    engine::Object& self = object();
    engine::Transform& t = transform();
    // Only the first call records the pose. A later call could otherwise save a mid-loop pose, and
    // disabling would put the object back there.
    if (!rest_) rest_ = Pose{t.localPosition, t.localRotation, t.localScale};
    engine::Tweens& tweens = engine().tweens();
    if (enablePositionAnimation) {
        engine::Tween move =
            LocalPosition ? tweens.LocalMoveTo(self, Movement, speed) : tweens.MoveTo(self, Movement, speed);
        // A count of -1 loops without end. With speed 1 and Yoyo, the object takes one second to
        // reach Movement and one to return.
        move.SetEase(ease).SetLoops(-1, PositionLoopType).SetDelay(PositionDelay);
    }
    if (enableRotationAnimation) {
        engine::Tween turn = LocalRotation ? tweens.LocalRotateTo(self, Rotation_, speed)
                                           : tweens.RotateTo(self, Rotation_, speed);
        turn.SetEase(ease).SetLoops(-1, RotationLoopType).SetDelay(RotationDelay);
    }
    // The target defaults to zero, so enabling this channel without setting Scale shrinks the
    // element to nothing.
    if (enableScaleAnimation)
        tweens.ScaleTo(self, Scale, speed).SetEase(ease).SetLoops(-1, ScaleLoopType).SetDelay(ScaleDelay);
}

void TweenAnimationSystem::StopAnimation() {
    // rest_ is kept, so disabling later still restores the pose from before the first loop.
    engine().tweens().PauseAll(object());
}

}  // namespace game
