#pragma once
#include <cstdint>

namespace engine {

// Game time of the current frame.
struct GameTime {
    float delta = 0.0f;          // this frame's game-time step
    float unscaledDelta = 0.0f;  // the real step
    double now = 0.0;            // game time since start
    uint64_t frame = 0;          // frames run so far (the current one included)
    float fixedDelta = 0.02f;    // the physics step
};

}  // namespace engine
