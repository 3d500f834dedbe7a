#pragma once
// The frame rate as text: every frame, the frames run since the program started divided by the
// game time since then (an average over the whole run, not the last frame's rate), as "N FPS".
// A tester's tool: the text is hidden unless the program was asked for it (ShowFrameRate).
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/identity.h"

namespace engine {
class Text;
}

namespace game {

// Set on the engine's services by the program (--show-fps) to show every FPSDisplay's text.
struct ShowFrameRate {};

class FPSDisplay : public engine::Component {
  public:
    int32_t avgFrameRate = 0;
    engine::Ref<engine::Text> display_Text;

    void Wake() override;
    void Frame() override;

    // Whole frames per second from a frame count and the time they took (0 before any time).
    static int32_t AverageFrameRate(uint64_t frames, double seconds);
};

}  // namespace game
