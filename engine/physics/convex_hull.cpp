/*
 * Builds a convex hull with Bullet and returns its corners plus, for each face, a loop of corner
 * indices; fewer than four finite points (12 coordinates), or a hull of fewer than four faces,
 * gives an empty result.
 */
#include "engine/physics/convex_hull.h"

#include <cmath>

#include <LinearMath/btConvexHullComputer.h>

namespace engine {

ConvexHull ComputeConvexHull(const std::vector<glm::vec3>& points) {
    ConvexHull out;
    std::vector<double> coords;
    coords.reserve(points.size() * 3);
    for (const glm::vec3& p : points)
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
            coords.insert(coords.end(), {p.x, p.y, p.z});
    if (coords.size() < 12) return out;
    btConvexHullComputer hull;
    hull.compute(coords.data(), 3 * sizeof(double), static_cast<int>(coords.size() / 3), 0.0, 0.0);
    if (hull.faces.size() < 4) return out;
    for (int i = 0; i < hull.vertices.size(); ++i)
        out.corners.emplace_back(hull.vertices[i].x(), hull.vertices[i].y(), hull.vertices[i].z());
    for (int f = 0; f < hull.faces.size(); ++f) {
        std::vector<uint32_t> face;
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const btConvexHullComputer::Edge* e = first;
        // Walks the face's edges until back at the first; the size check stops a loop that never
        // closes at one entry more than there are corners.
        do {
            face.push_back(static_cast<uint32_t>(e->getTargetVertex()));
            e = e->getNextEdgeOfFace();
        } while (e != first && face.size() <= out.corners.size());
        out.faces.push_back(std::move(face));
    }
    return out;
}

}  // namespace engine
