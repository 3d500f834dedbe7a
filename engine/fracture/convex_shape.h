#pragma once
// What the fracture library cuts: a breakable shape as one or more convex parts, each bounded by
// planes that remember whether they lie on the object's surface or on an earlier cut.
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/media/mesh.h"

namespace engine {

// Points p with dot(normal, p) <= offset are inside; the normal has unit length and points out.
struct CutPlane {
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float offset = 0.0f;
    bool surface = true;  // on the object's surface (drawn in its material), not a cut face
};

struct ConvexPart {
    std::vector<CutPlane> planes;
    std::vector<glm::vec3> corners;  // the hull's vertices
    float volume = 0.0f;
    Bounds bounds;

    // The part stretched by a per-axis scale (negative mirrors); volume 0 when an axis is 0.
    ConvexPart Scaled(const glm::vec3& scale) const;
    // Inside every plane, at least `margin` from each.
    bool Contains(const glm::vec3& p, float margin = 0.0f) const;
};

struct FractureShape {
    std::vector<ConvexPart> parts;
    float volume() const;
    FractureShape Scaled(const glm::vec3& scale) const;
};

// An axis-aligned box; nothing when a side is not above zero.
std::optional<ConvexPart> BoxPart(const glm::vec3& center, const glm::vec3& size);
// The convex hull of the points (non-finite ones skipped); nothing when they span no volume.
std::optional<ConvexPart> HullPart(const std::vector<glm::vec3>& points);
// A mesh as its connected pieces (vertices joined by position), each cut as its convex hull, so
// a concave object is authored as several convex pieces in one mesh. Nothing when no piece has
// a volume; `message` then says why. A piece that is not convex is kept as its hull, and
// `message` names it.
std::optional<FractureShape> MeshShape(const Mesh& mesh, std::string& message);
// At most `count` of the points, each the farthest from those already taken (starting with the
// farthest from their mean): a hull of fewer corners that keeps the extent.
std::vector<glm::vec3> SpreadPoints(const std::vector<glm::vec3>& points, size_t count);

}  // namespace engine
