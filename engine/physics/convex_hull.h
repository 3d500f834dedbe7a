#pragma once
// The convex hull of a set of points, for shapes built from points (fracture cells, hull
// colliders). Computed by the physics library, so that stays inside engine/physics.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

struct ConvexHull {
    std::vector<glm::vec3> corners;
    // Each face a loop of indices into corners; coplanar neighbours are one face.
    std::vector<std::vector<uint32_t>> faces;
};

// The hull of the finite points; no faces when they span no volume (fewer than four, or flat).
ConvexHull ComputeConvexHull(const std::vector<glm::vec3>& points);

}  // namespace engine
