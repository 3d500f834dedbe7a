/*
 * Places an object at a start position and tweens it to an end position. Enabling does this for
 * the configured target when the flag is set, and the registered operation does it for whichever
 * object it is given. Both note the object in moved_, so disabling ends the tweens of objects
 * other than ObjToMove too.
 */
#include "game/interface/assign_position_on_start.h"

#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/tween/tweens.h"
#include "game/interface/ui_animation_targets.h"

namespace game {
namespace {
const engine::Registration<AssignPositionOnStart> kRegistration("AssignPositionOnStart", [](auto& t) {
    t.Field("PosStart", &AssignPositionOnStart::PosStart);
    t.Field("PosEnd", &AssignPositionOnStart::PosEnd);
    t.Field("ObjToMove", &AssignPositionOnStart::ObjToMove);
    t.Field("speed", &AssignPositionOnStart::speed);
    t.Field("delay", &AssignPositionOnStart::delay);
    t.Field("SpeedType", &AssignPositionOnStart::SpeedType);
    t.Field("OnEnableBool", &AssignPositionOnStart::OnEnableBool);
    t.Operation("AssignPosition", &AssignPositionOnStart::AssignPosition);
});
}  // namespace

void AssignPositionOnStart::OnEnable() {
    // An empty or destroyed target is passed over quietly here, while a direct call with null
    // throws.
    if (engine::Object* target = ObjToMove.Get(); target && OnEnableBool) AssignPosition(target);
}

void AssignPositionOnStart::OnDisable() {
    KillTweensOf(engine(), moved_);
}

void AssignPositionOnStart::AssignPosition(engine::Object* t_) {
    if (!t_) throw std::runtime_error("AssignPositionOnStart.AssignPosition has no transform to move");
    engine::Tweens& tweens = engine().tweens();
    tweens.PauseAll(*t_);
    // The jump happens now and only the move waits for `delay`, so the element rests at PosStart
    // meanwhile.
    t_->transform().localPosition = PosStart;
    tweens.LocalMoveTo(*t_, PosEnd, speed).SetEase(SpeedType).SetDelay(delay);
    RememberTarget(moved_, *t_);
}

}  // namespace game
