#pragma once
// Shapes and measures shared by the fracture tests.
#include <cmath>
#include <vector>

#include <glm/glm.hpp>

#include "engine/media/mesh.h"

namespace fracture_test {

// A gable roof: a prism whose triangular ends face -Z and +Z, flat-shaded, wound outwards.
inline engine::Mesh RoofMesh(float width, float height, float depth) {
    const float w = width * 0.5f, d = depth * 0.5f;
    const glm::vec3 l0(-w, 0, -d), r0(w, 0, -d), t0(0, height, -d);
    const glm::vec3 l1(-w, 0, d), r1(w, 0, d), t1(0, height, d);
    std::vector<glm::vec3> v;
    std::vector<uint32_t> t;
    auto face = [&](std::vector<glm::vec3> corners) {
        const uint32_t base = static_cast<uint32_t>(v.size());
        v.insert(v.end(), corners.begin(), corners.end());
        for (uint32_t i = 1; i + 1 < corners.size(); ++i) t.insert(t.end(), {base, base + i, base + i + 1});
    };
    face({l0, t0, r0});      // front end, facing -Z
    face({l1, r1, t1});      // back end
    face({l0, r0, r1, l1});  // floor
    face({l0, l1, t1, t0});  // left slope
    face({r0, t0, t1, r1});  // right slope
    engine::Mesh m;
    m.name = "roof";
    m.SetVertices(std::move(v));
    m.SetTriangles(std::move(t));
    m.RecalculateNormals();
    return m;
}

// Signed volume enclosed by the triangles of the meshes, positive when wound outwards.
inline double EnclosedVolume(const std::vector<const engine::Mesh*>& meshes) {
    double sum = 0.0;
    for (const engine::Mesh* m : meshes) {
        if (!m) continue;
        const auto& v = m->vertices();
        const auto& t = m->triangles();
        for (size_t i = 0; i + 2 < t.size(); i += 3)
            sum +=
                glm::dot(glm::dvec3(v[t[i]]), glm::cross(glm::dvec3(v[t[i + 1]]), glm::dvec3(v[t[i + 2]])));
    }
    return sum / 6.0;
}

inline double SurfaceArea(const engine::Mesh& m) {
    double sum = 0.0;
    const auto& v = m.vertices();
    const auto& t = m.triangles();
    for (size_t i = 0; i + 2 < t.size(); i += 3)
        sum += 0.5 *
               glm::length(glm::cross(glm::dvec3(v[t[i + 1]] - v[t[i]]), glm::dvec3(v[t[i + 2]] - v[t[i]])));
    return sum;
}

}  // namespace fracture_test
