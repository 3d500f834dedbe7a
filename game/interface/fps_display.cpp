#include "game/interface/fps_display.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/ui/text.h"

namespace game {
namespace {
const engine::Registration<FPSDisplay> kRegistration("FPSDisplay", [](auto& t) {
    t.Field("avgFrameRate", &FPSDisplay::avgFrameRate);
    t.Field("display_Text", &FPSDisplay::display_Text);
});
}  // namespace

int32_t FPSDisplay::AverageFrameRate(uint64_t frames, double seconds) {
    if (!(seconds > 0.0)) return 0;
    // Game time adds up float steps, so 120 frames of 1/30 s come to a hair over 4 s; without the
    // allowance (far below one frame a second) that reads 29.
    double rate = static_cast<double>(frames) / seconds;
    rate += rate * 1e-5;
    if (rate >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::trunc(rate));
}

void FPSDisplay::Wake() {
    if (engine().services().Find<ShowFrameRate>()) return;
    if (engine::Text* text = display_Text.Get()) text->object().SetActive(false);
}

void FPSDisplay::Frame() {
    const engine::GameTime& time = engine().time();
    avgFrameRate = AverageFrameRate(time.frame, time.now);
    if (engine::Text* text = display_Text.Get()) text->text = std::to_string(avgFrameRate) + " FPS";
}

}  // namespace game
