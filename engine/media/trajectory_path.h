#pragma once
// Ballistic path tracing: points of a body's flight under gravity and linear drag, stepped by a
// fixed time, ending where a ray between two successive points first meets something.
#include <functional>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/physics/physics_types.h"

namespace engine {

struct BallisticStart {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    float drag = 0.0f;  // per second: dv/dt = gravity - drag * v
};

// A ray query between two points of the path: origin, unit direction, length.
using PathRayQuery = std::function<std::optional<RaycastHit>(const glm::vec3&, const glm::vec3&, float)>;

// Position and velocity after `seconds` of flight, exact for constant gravity and linear drag.
void BallisticStep(glm::vec3& position, glm::vec3& velocity, const glm::vec3& gravity, float drag,
                   double seconds);

// Replaces `points` with the path from the start, one point per time step, at most `maxPoints`
// (at least 2). With a query, the path ends at the first hit, which is returned.
std::optional<RaycastHit> TraceBallisticPath(const BallisticStart& start, float timeStep, int maxPoints,
                                             const PathRayQuery* query, std::vector<glm::vec3>& points);

}  // namespace engine
