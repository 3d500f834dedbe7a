/*
 * Registers UiTarget as "UiTestTarget" during static initialisation, so that events and JSON
 * content can reach its methods by the names given here.
 */
#include "tests/engine/ui_target_component.h"

#include "engine/core/type_registry.h"

namespace {
const engine::Registration<testing_support::UiTarget> kUiTarget("UiTestTarget", [](auto& t) {
    using testing_support::UiTarget;
    t.Operation("Ping", &UiTarget::Ping);
    t.Operation("Count", &UiTarget::Count);
    t.Operation("Scale", &UiTarget::Scale);
    t.Operation("Flag", &UiTarget::Flag);
    t.Operation("Say", &UiTarget::Say);
    t.Operation("Pick", &UiTarget::Pick);
    t.Operation("Fail", &UiTarget::Fail);
});
}  // namespace
