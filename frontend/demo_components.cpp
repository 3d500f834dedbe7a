/*
 * Drives a looping progress bar straight from the engine's clock, and registers the component with
 * its fields under a type name.
 */
#include "frontend/demo_components.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace frontend {

void FillLoop::Frame() {
    auto* image = GetComponent<engine::Image>();
    if (!image) return;
    // The floor of 0.01 s keeps a zero or negative period out of fmod. With 3 s and the clock at
    // 7.5, the remainder 1.5 gives a share of 0.5 and "50%".
    const double period = seconds > 0.01f ? seconds : 0.01;
    const float share = static_cast<float>(std::fmod(engine().time().now, period) / period);
    image->SetFillAmount(share);
    if (engine::Text* text = label.Get())
        text->SetText(prefix + std::to_string(static_cast<int>(std::floor(share * 100.0f))) + "%");
}

namespace {
const engine::Registration<FillLoop> kFillLoop("FillLoop", [](auto& t) {
    t.Field("seconds", &FillLoop::seconds);
    t.Field("label", &FillLoop::label);
    t.Field("prefix", &FillLoop::prefix);
});
}  // namespace

}  // namespace frontend
