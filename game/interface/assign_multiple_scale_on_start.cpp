/*
 * Starts a staggered row of scale tweens over a list of objects. Enabling runs AssignScales when
 * the flag is set and the list is not empty; it is also a registered operation, and called
 * directly it does not look at the flag. Each object it starts is noted in popped_, the list that
 * disabling uses to end the tweens.
 */
#include "game/interface/assign_multiple_scale_on_start.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/tween/tweens.h"
#include "game/interface/ui_animation_targets.h"

namespace game {
namespace {
const engine::Registration<AssignMultipleScaleOnStart> kRegistration(
    "AssignMultipleScaleOnStart", [](auto& t) {
        t.Field("ScaleStart", &AssignMultipleScaleOnStart::ScaleStart);
        t.Field("ScaleEnd", &AssignMultipleScaleOnStart::ScaleEnd);
        t.Field("ObjToScale", &AssignMultipleScaleOnStart::ObjToScale);
        t.Field("speed", &AssignMultipleScaleOnStart::speed);
        t.Field("OnEnableBool", &AssignMultipleScaleOnStart::OnEnableBool);
        t.Field("DelayFactor", &AssignMultipleScaleOnStart::DelayFactor);
        t.Field("initialDelay", &AssignMultipleScaleOnStart::initialDelay);
        t.Field("SpeedType", &AssignMultipleScaleOnStart::SpeedType);
        t.Operation("AssignScales", &AssignMultipleScaleOnStart::AssignScales);
    });
}  // namespace

void AssignMultipleScaleOnStart::OnEnable() {
    if (!ObjToScale.empty() && OnEnableBool) AssignScales();
}

void AssignMultipleScaleOnStart::OnDisable() {
    KillTweensOf(engine(), popped_);
}

void AssignMultipleScaleOnStart::AssignScales() {
    engine::Tweens& tweens = engine().tweens();
    float d = initialDelay;
    for (const engine::Ref<engine::Object>& ref : ObjToScale) {
        if (engine::Object* t = ref.Get()) {
            // Earlier tweens are paused before the scale is written, or one still running could
            // overwrite it.
            tweens.PauseAll(*t);
            // Set at once rather than after the delay, so a waiting element already shows
            // ScaleStart.
            t->transform().localScale = ScaleStart;
            tweens.ScaleTo(*t, ScaleEnd, speed).SetEase(SpeedType).SetDelay(d);
            RememberTarget(popped_, *t);
        }
        // Outside the null test, so a missing element still uses up its turn: with initialDelay
        // 0.1, DelayFactor 0.2 and the second of three gone, the others start at 0.1 and 0.5.
        d += DelayFactor;
    }
}

}  // namespace game
