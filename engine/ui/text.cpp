/*
 * Registers Text with the type registry during static initialisation, so content can set the
 * listed fields by name and a scene call can run SetText with its argument.
 */
#include "engine/ui/text.h"

#include "engine/core/type_registry.h"

namespace engine {
namespace {
const Registration<Text> kText("Text", [](auto& t) {
    t.Field("text", &Text::text);
    t.Field("fontSize", &Text::fontSize);
    t.Field("color", &Text::color);
    t.Field("alignment", &Text::alignment);
    t.Field("bold", &Text::bold);
    t.Field("wrap", &Text::wrap);
    t.Field("raycastTarget", &Text::raycastTarget);
    t.Field("font", &Text::font);
    t.Field("outlineColor", &Text::outlineColor);
    t.Field("outlineWidth", &Text::outlineWidth);
    t.Operation("SetText", &Text::SetText);
});
}  // namespace
}  // namespace engine
