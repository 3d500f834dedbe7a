/*
 * Registers two scene-set events with the type registry and forwards the component's enable and
 * disable callbacks to them, passing the component itself as the invocation's argument.
 */
#include "game/interface/on_enable_disable.h"

#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace game {
namespace {
const engine::Registration<OnEnableDisable> kRegistration("OnEnableDisable", [](auto& t) {
    t.Field("OnEnableAction", &OnEnableDisable::OnEnableAction);
    t.Field("OnDisableAction", &OnEnableDisable::OnDisableAction);
});
}  // namespace

void OnEnableDisable::OnEnable() {
    OnEnableAction.Invoke(this);
}

void OnEnableDisable::OnDisable() {
    OnDisableAction.Invoke(this);
}

}  // namespace game
