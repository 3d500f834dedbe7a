#pragma once
// The swings of a position shake, drawn once from the engine's seeded random source.
#include <vector>

#include <glm/glm.hpp>

namespace engine {

class Random;

// round(vibrato * duration) swings (at least one), then a last zero offset that returns to the
// start. Each swing heads roughly opposite to the one before, turned by up to `randomness`
// degrees (0..180); per-axis `strength` scales it; with fadeOut the swings shrink linearly.
std::vector<glm::vec3> MakeShakeOffsets(Random& random, float duration, glm::vec3 strength, int vibrato,
                                        float randomness, bool fadeOut);

}  // namespace engine
