/*
 * Sets an object to a start scale, tweens it to an end scale and then invokes a configured event.
 * Enabling does this for the configured target when the flag is set; the registered operation
 * takes any object and ignores the flag. Each object is noted in popped_ for OnDisable.
 */
#include "game/interface/assign_scale_on_start.h"

#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/tween/tweens.h"
#include "game/interface/ui_animation_targets.h"

namespace game {
namespace {
const engine::Registration<AssignScaleOnStart> kRegistration("AssignScaleOnStart", [](auto& t) {
    t.Field("ScaleStart", &AssignScaleOnStart::ScaleStart);
    t.Field("ScaleEnd", &AssignScaleOnStart::ScaleEnd);
    t.Field("ObjToScale", &AssignScaleOnStart::ObjToScale);
    t.Field("speed", &AssignScaleOnStart::speed);
    t.Field("OnEnableBool", &AssignScaleOnStart::OnEnableBool);
    t.Field("Delay", &AssignScaleOnStart::Delay);
    t.Field("SpeedType", &AssignScaleOnStart::SpeedType);
    t.Field("OnComplete_", &AssignScaleOnStart::OnComplete_);
    t.Operation("AssignPosition", &AssignScaleOnStart::AssignPosition);
});
}  // namespace

void AssignScaleOnStart::OnEnable() {
    if (engine::Object* target = ObjToScale.Get(); target && OnEnableBool) AssignPosition(target);
}

void AssignScaleOnStart::OnDisable() {
    KillTweensOf(engine(), popped_);
}

// Despite its name it changes the scale only; the position is left alone.
void AssignScaleOnStart::AssignPosition(engine::Object* t_) {
    if (!t_) throw std::runtime_error("AssignScaleOnStart.AssignPosition has no transform to scale");
    engine::Tweens& tweens = engine().tweens();
    tweens.PauseAll(*t_);
    t_->transform().localScale = ScaleStart;
    // The callback runs later, when this component may be gone, so it holds a handle and tests it
    // instead of capturing `this`. The event is looked up at that moment, not copied now.
    const engine::Ref<AssignScaleOnStart> self(this);
    tweens.ScaleTo(*t_, ScaleEnd, speed).SetEase(SpeedType).SetDelay(Delay).OnComplete([self] {
        if (AssignScaleOnStart* s = self.Get()) s->OnComplete_.Invoke(s);
    });
    RememberTarget(popped_, *t_);
}

}  // namespace game
