/*
 * Runs a button's scene event when a press is allowed, and keeps the target image's tint in step
 * with the interactable flag.
 */
#include "engine/ui/button.h"

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"

namespace engine {

bool Button::Press() {
    if (!CanPress()) return false;
    const SceneEvent& event = onClick;
    // While live() holds, SafeCall's result is what the caller gets; otherwise the event is
    // invoked directly and the press counts as run.
    if (live()) return engine().SafeCall(*this, "button press", [&] { event.Invoke(this); });
    event.Invoke(this);
    return true;
}

void Button::SetInteractable(bool value) {
    interactable = value;
    ApplyTint();
}

void Button::ApplyTint() {
    // Only tint is written, so the image's authored colour survives.
    if (Image* image = targetGraphic.Get()) image->tint = interactable ? normalColor : disabledColor;
}

namespace {
const Registration<Button> kButton("Button", [](auto& t) {
    t.Field("interactable", &Button::interactable);
    t.Field("onClick", &Button::onClick);
    t.Field("targetGraphic", &Button::targetGraphic);
    t.Field("normalColor", &Button::normalColor);
    t.Field("disabledColor", &Button::disabledColor);
    t.Operation("SetInteractable", &Button::SetInteractable);
});
}  // namespace

}  // namespace engine
