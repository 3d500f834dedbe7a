#include "engine/media/trajectory_path.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/type_precision.hpp>

namespace engine {
namespace {
constexpr float kRayBackoff = 0.5f;
}  // namespace

void BallisticStep(glm::vec3& position, glm::vec3& velocity, const glm::vec3& gravity, float drag,
                   double seconds) {
    const glm::dvec3 p(position);
    const glm::dvec3 v(velocity);
    const glm::dvec3 g(gravity);
    const double t = seconds;
    // Below this the drag terms lose precision and change nothing visible: plain parabola.
    if (drag < 1e-6f) {
        position = glm::vec3(p + v * t + 0.5 * g * t * t);
        velocity = glm::vec3(v + g * t);
        return;
    }
    const double k = drag;
    const double decayed = -std::expm1(-k * t);  // 1 - e^(-kt), exact for small kt
    position = glm::vec3(p + v * (decayed / k) + g * ((t - decayed / k) / k));
    velocity = glm::vec3(v * (1.0 - decayed) + g * (decayed / k));
}

std::optional<RaycastHit> TraceBallisticPath(const BallisticStart& start, float timeStep, int maxPoints,
                                             const PathRayQuery* query, std::vector<glm::vec3>& points) {
    points.clear();
    const size_t limit = static_cast<size_t>(std::max(maxPoints, 2));
    glm::vec3 position = start.position;
    glm::vec3 velocity = start.velocity;
    points.push_back(position);
    float travelled = 0.0f;
    while (points.size() < limit) {
        const glm::vec3 from = position;
        BallisticStep(position, velocity, start.gravity, start.drag, timeStep);
        const glm::vec3 along = position - from;
        const float length = glm::length(along);
        if (query && length > 1e-6f) {
            // A ray that starts within a hair of a surface misses it, and a point can land just
            // above the ground: so each ray starts a little back along the path already flown.
            const glm::vec3 direction = along / length;
            const float back = std::min(kRayBackoff, travelled);
            if (auto hit = (*query)(from - direction * back, direction, length + back)) {
                if (hit->distance < back && points.size() > 1)
                    points.pop_back();  // the end lies before `from`
                points.push_back(hit->point);
                return hit;
            }
        }
        travelled += length;
        points.push_back(position);
    }
    return std::nullopt;
}

}  // namespace engine
