#pragma once
// A polyline drawn as a flat ribbon facing the camera. Its points stay readable and writable
// while drawing is off (the component disabled), so a hidden line can still carry a path.
#include <vector>

#include <glm/glm.hpp>

#include "engine/media/renderer.h"

namespace engine {

class LineRenderer : public Renderer {
  public:
    LineRenderer() { castShadows = false; }

    std::vector<glm::vec3> points;
    // Points in world space, or in this object's space when false.
    bool useWorldSpace = true;
    float width = 0.1f;
    // Colours at the first and the last point, blended along the line; they multiply the
    // material's colour.
    glm::vec4 startColor{1.0f};
    glm::vec4 endColor{1.0f};

    size_t positionCount() const { return points.size(); }
    // The point at `index`; throws std::out_of_range past the end.
    const glm::vec3& GetPosition(size_t index) const;
    void SetPositions(std::vector<glm::vec3> newPoints) { points = std::move(newPoints); }
    // The points in world space, whichever space they are kept in.
    void WorldPoints(std::vector<glm::vec3>& out) const;
};

}  // namespace engine
