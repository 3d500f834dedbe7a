#pragma once
// Mesh asset: vertex positions, normals, first texture coordinates, optional vertex colours and a
// triangle index list, plus the per-vertex bone data of skinned meshes.
//
// Winding: a triangle (a, b, c) faces along cross(b - a, c - a). Seen from the front it runs
// clockwise on screen with the camera matrices of camera.h (front faces are GL_CW there).
// Every change takes a new `version()`, unique across all meshes, so a renderer can cache its
// uploaded buffers by (mesh pointer, version) and re-upload when it differs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

// Axis-aligned box in the mesh's own space.
struct Bounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 size() const { return max - min; }
};

class Mesh {
  public:
    Mesh();
    // A copy holds the same data under a new version (it is a different mesh to a renderer).
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);

    std::string name;

    const std::vector<glm::vec3>& vertices() const { return vertices_; }
    const std::vector<glm::vec3>& normals() const { return normals_; }
    const std::vector<glm::vec2>& uv() const { return uv_; }
    // Per-vertex colours multiplied with the material's colour; empty means white.
    const std::vector<glm::vec4>& colors() const { return colors_; }
    // Three indices per triangle.
    const std::vector<uint32_t>& triangles() const { return triangles_; }

    // Each setter replaces one array and bumps the version; SetVertices also refits the bounds.
    void SetVertices(std::vector<glm::vec3> vertices);
    void SetNormals(std::vector<glm::vec3> normals);
    void SetUv(std::vector<glm::vec2> uv);
    void SetColors(std::vector<glm::vec4> colors);
    void SetTriangles(std::vector<uint32_t> triangles);

    // Skinning: the bone each vertex follows and, per bone, the matrix from mesh space into the
    // bone's space at bind time. Both empty for a rigid mesh.
    const std::vector<uint16_t>& boneIndices() const { return boneIndices_; }
    const std::vector<glm::mat4>& bindPoses() const { return bindPoses_; }
    void SetSkin(std::vector<uint16_t> boneIndices, std::vector<glm::mat4> bindPoses);

    // Smooth normals from the triangles (area-weighted, per shared index).
    void RecalculateNormals();
    // Refits the bounds to the vertices (zero box when there are none).
    void RecalculateBounds();
    const Bounds& bounds() const { return bounds_; }

    uint64_t version() const { return version_; }
    size_t vertexCount() const { return vertices_.size(); }
    size_t triangleCount() const { return triangles_.size() / 3; }

    // Empty when the arrays agree (attribute counts, indices in range, whole triangles, bone
    // indices below the bind-pose count); otherwise what is wrong. Renderers skip bad meshes.
    std::string Validate() const;

    // Primitives, centred on the origin, flat-shaded where they have edges. Degrees of detail
    // below the minimum are raised to it.
    static Mesh Box(const glm::vec3& size = glm::vec3(1.0f));
    static Mesh Sphere(float radius = 0.5f, int segments = 16, int rings = 12);
    // Along Y; `height` is the whole length, caps included (at least 2 * radius).
    static Mesh Capsule(float radius = 0.5f, float height = 2.0f, int segments = 16, int capRings = 4);
    static Mesh Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 16);
    // Base at y = -height/2, apex at +height/2.
    static Mesh Cone(float radius = 0.5f, float height = 1.0f, int segments = 16);
    // In the XZ plane facing +Y, `subdivisions` quads along each side.
    static Mesh Plane(const glm::vec2& size = glm::vec2(10.0f), int subdivisions = 1);
    // In the XY plane facing -Z (towards a camera that looks along +Z).
    static Mesh Quad(const glm::vec2& size = glm::vec2(1.0f));

  private:
    void Touch();

    std::vector<glm::vec3> vertices_;
    std::vector<glm::vec3> normals_;
    std::vector<glm::vec2> uv_;
    std::vector<glm::vec4> colors_;
    std::vector<uint32_t> triangles_;
    std::vector<uint16_t> boneIndices_;
    std::vector<glm::mat4> bindPoses_;
    Bounds bounds_;
    uint64_t version_ = 0;
};

// Mesh asset ids: "box", "cube", "sphere", "capsule", "cylinder", "cone", "plane", "quad", and the
// ids content code registered (mesh_assembly.h).
std::shared_ptr<Mesh> MakePrimitiveMesh(const std::string& id);

}  // namespace engine
