/*
 * Holds a mesh's vertex, triangle and skin arrays and gives it a new version number whenever they
 * are replaced. Setters swap in whole arrays without comparing them, so they can be called in any
 * order; Validate then tells whether the parts fit together. RecalculateNormals works from the
 * vertices and triangles present, so both must be set before it, while bounds follow the vertices
 * by themselves.
 */
#include "engine/media/mesh.h"

#include <atomic>

namespace engine {
namespace {
// One counter serves all meshes, so a version identifies both the mesh and its state: two meshes
// don't share a number, even with equal contents. The first is 1.
uint64_t NextVersion() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}
}  // namespace

Mesh::Mesh() : version_(NextVersion()) {}

Mesh::Mesh(const Mesh& other)
    : name(other.name),
      vertices_(other.vertices_),
      normals_(other.normals_),
      uv_(other.uv_),
      colors_(other.colors_),
      triangles_(other.triangles_),
      boneIndices_(other.boneIndices_),
      bindPoses_(other.bindPoses_),
      bounds_(other.bounds_),
      version_(NextVersion()) {}

// Takes a fresh version rather than the other's, which would make two separately changeable meshes
// look like one. Assigning a mesh to itself changes nothing and keeps its version.
Mesh& Mesh::operator=(const Mesh& other) {
    if (this == &other) return *this;
    name = other.name;
    vertices_ = other.vertices_;
    normals_ = other.normals_;
    uv_ = other.uv_;
    colors_ = other.colors_;
    triangles_ = other.triangles_;
    boneIndices_ = other.boneIndices_;
    bindPoses_ = other.bindPoses_;
    bounds_ = other.bounds_;
    Touch();
    return *this;
}

void Mesh::Touch() {
    version_ = NextVersion();
}

// Bounds depend on vertices alone, so this is the only setter that recomputes them. Normals,
// colours and the rest keep their old length and may need setting again.
void Mesh::SetVertices(std::vector<glm::vec3> vertices) {
    vertices_ = std::move(vertices);
    RecalculateBounds();
    Touch();
}
void Mesh::SetNormals(std::vector<glm::vec3> normals) {
    normals_ = std::move(normals);
    Touch();
}
void Mesh::SetUv(std::vector<glm::vec2> uv) {
    uv_ = std::move(uv);
    Touch();
}
void Mesh::SetColors(std::vector<glm::vec4> colors) {
    colors_ = std::move(colors);
    Touch();
}
void Mesh::SetTriangles(std::vector<uint32_t> triangles) {
    triangles_ = std::move(triangles);
    Touch();
}
// Set together because each bone index points into the bind poses; replacing one alone could leave
// indices past the end.
void Mesh::SetSkin(std::vector<uint16_t> boneIndices, std::vector<glm::mat4> bindPoses) {
    boneIndices_ = std::move(boneIndices);
    bindPoses_ = std::move(bindPoses);
    Touch();
}

void Mesh::RecalculateNormals() {
    std::vector<glm::vec3> sum(vertices_.size(), glm::vec3(0.0f));
    // Stops before an incomplete last triangle: with 7 indices it handles those at 0 and 3, and
    // leaves the seventh.
    for (size_t t = 0; t + 2 < triangles_.size(); t += 3) {
        const uint32_t a = triangles_[t], b = triangles_[t + 1], c = triangles_[t + 2];
        // A triangle with any index out of range is skipped whole, which keeps the reads and sums
        // below within bounds.
        if (a >= vertices_.size() || b >= vertices_.size() || c >= vertices_.size()) continue;
        // The unnormalised cross product weights each face by its area.
        const glm::vec3 n = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        sum[a] += n;
        sum[b] += n;
        sum[c] += n;
    }
    for (glm::vec3& n : sum) {
        const float len = glm::length(n);
        // Vertices in no triangle, or whose faces cancel out, have a sum near zero; they get an
        // upward normal instead of a division by zero.
        n = len > 1e-12f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f);
    }
    normals_ = std::move(sum);
    Touch();
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds{};
        return;
    }
    // Starting from a real vertex rather than zero keeps the origin out: x values from 5 to 7 give
    // a minimum of 5, not 0.
    bounds_.min = bounds_.max = vertices_.front();
    for (const glm::vec3& v : vertices_) {
        bounds_.min = glm::min(bounds_.min, v);
        bounds_.max = glm::max(bounds_.max, v);
    }
}

// Returns the first problem found, or an empty string when all checks pass. Normals, texture
// coordinates, colours and bone indices are optional, so an empty array passes.
std::string Mesh::Validate() const {
    const size_t n = vertices_.size();
    if (!normals_.empty() && normals_.size() != n) return "normal count differs from vertex count";
    if (!uv_.empty() && uv_.size() != n) return "texture coordinate count differs from vertex count";
    if (!colors_.empty() && colors_.size() != n) return "colour count differs from vertex count";
    if (triangles_.size() % 3 != 0) return "triangle list length is not a multiple of 3";
    for (uint32_t i : triangles_)
        if (i >= n) return "triangle index " + std::to_string(i) + " out of range";
    // Without bone indices the bind poses aren't checked. With them, 3 poses allow indices 0 to 2.
    if (!boneIndices_.empty()) {
        if (boneIndices_.size() != n) return "bone index count differs from vertex count";
        for (uint16_t b : boneIndices_)
            if (b >= bindPoses_.size()) return "bone index " + std::to_string(b) + " has no bind pose";
    }
    return {};
}

}  // namespace engine
