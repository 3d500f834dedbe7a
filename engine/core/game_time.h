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

// Wall-clock cost of the last frame, in seconds (measured, so never part of a run's outcome).
struct FrameCost {
    double physics = 0.0;  // phase 4: the fixed steps with their calls
    double frame = 0.0;    // the whole frame, physics included
};

}  // namespace engine
