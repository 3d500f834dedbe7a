/*
 * Turns shake settings into a list of displacement vectors, drawn in one go from the caller's
 * random source. Each swing starts from the reverse of the previous direction, tilted about a
 * random perpendicular axis, then scaled and faded. Adding or reordering a random draw changes the
 * swings that follow.
 */
#include "engine/tween/shake.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/random.h"

namespace engine {
namespace {

// Height and angle are both uniform, which spreads directions evenly over the sphere instead of
// crowding them at the poles.
glm::vec3 RandomDirection(Random& random) {
    const float z = random.Range(-1.0f, 1.0f);
    const float phi = random.Range(0.0f, glm::two_pi<float>());
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(phi), r * std::sin(phi), z};
}

// An axis at right angles to dir, picked at random.
glm::vec3 RandomPerpendicular(Random& random, const glm::vec3& dir) {
    glm::vec3 axis = glm::cross(dir, RandomDirection(random));
    // A draw almost parallel to dir gives a near-zero cross product that cannot be normalized, so
    // a fixed axis well away from dir replaces it.
    if (glm::length(axis) < 1e-3f)
        axis = glm::cross(dir, std::fabs(dir.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0));
    return glm::normalize(axis);
}

}  // namespace

std::vector<glm::vec3> MakeShakeOffsets(Random& random, float duration, glm::vec3 strength, int vibrato,
                                        float randomness, bool fadeOut) {
    const float swingsF = std::round(static_cast<float>(std::max(vibrato, 0)) * std::max(duration, 0.0f));
    const int swings = std::clamp(static_cast<int>(swingsF), 1, 10000);
    const float spread = glm::radians(std::clamp(randomness, 0.0f, 180.0f));

    std::vector<glm::vec3> offsets;
    offsets.reserve(static_cast<size_t>(swings) + 1);
    glm::vec3 dir = RandomDirection(random);
    for (int i = 0; i < swings; ++i) {
        if (i > 0) {
            const float angle = random.Range(-spread, spread);
            dir = glm::normalize(glm::angleAxis(angle, RandomPerpendicular(random, dir)) * -dir);
        }
        // With 4 swings the fade factors are 1, 0.75, 0.5 and 0.25; the zero appended after the
        // loop finishes the fade.
        const float amplitude = fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(swings) : 1.0f;
        offsets.push_back(dir * strength * amplitude);
    }
    offsets.emplace_back(0.0f);
    return offsets;
}

}  // namespace engine
