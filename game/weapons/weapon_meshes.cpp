// The weapons' shapes, made by code and registered under the mesh ids their templates use. Each
// points along +Z with its middle at the origin; the material's colour multiplies the parts'.
// Their effects' shapes are made here too.
#include <cmath>
#include <utility>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "engine/media/mesh_assembly.h"

namespace game {
namespace {

using engine::MeshPart;
using engine::Place;

const glm::vec4 kWood(0.55f, 0.36f, 0.2f, 1.0f);
const glm::vec4 kIron(0.45f, 0.47f, 0.5f, 1.0f);
const glm::vec4 kFeather(0.86f, 0.2f, 0.16f, 1.0f);
const glm::vec4 kQuill(0.95f, 0.93f, 0.88f, 1.0f);

// A thin shaft, a pointed head and two crossed vanes at the tail: 0.77 m from tail to tip.
engine::Mesh Arrow() {
    return engine::AssembleMesh(
        {
            {engine::Mesh::Box({0.022f, 0.022f, 0.66f}), Place({0, 0, -0.04f}), kWood},
            {engine::Mesh::Cone(0.032f, 0.12f, 6), Place({0, 0, 0.335f}, {90, 0, 0}), kIron},
            {engine::Mesh::Box({0.004f, 0.075f, 0.16f}), Place({0, 0, -0.29f}), kFeather},
            {engine::Mesh::Box({0.075f, 0.004f, 0.16f}), Place({0, 0, -0.29f}), kQuill},
        },
        "arrow");
}

// A long shaft with a leaf-shaped iron head: 3.4 m.
engine::Mesh Spear() {
    return engine::AssembleMesh(
        {
            {engine::Mesh::Cylinder(0.04f, 3.0f, 6), Place({0, 0, -0.2f}, {90, 0, 0}), kWood},
            {engine::Mesh::Cone(0.09f, 0.4f, 4), Place({0, 0, 1.5f}, {90, 0, 0}), kIron},
            {engine::Mesh::Cone(0.09f, 0.12f, 4), Place({0, 0, 1.24f}, {-90, 0, 0}), kIron},
        },
        "spear");
}

// A grenade's shock ring: a flat band from radius 0.78 to 1 in the XZ plane, seen from above and
// below alike.
engine::Mesh ShockRing() {
    constexpr int kSegments = 40;
    constexpr float kInner = 0.78f;
    std::vector<glm::vec3> vertices, normals;
    std::vector<glm::vec2> uv;
    std::vector<uint32_t> triangles;
    for (const float side : {1.0f, -1.0f}) {
        const auto first = static_cast<uint32_t>(vertices.size());
        for (int i = 0; i <= kSegments; ++i) {
            const float a = glm::two_pi<float>() * static_cast<float>(i) / kSegments;
            const glm::vec3 out(std::cos(a), 0.0f, std::sin(a));
            const float u = static_cast<float>(i) / kSegments;
            vertices.push_back(out * kInner);
            vertices.push_back(out);
            normals.insert(normals.end(), 2, glm::vec3(0.0f, side, 0.0f));
            uv.push_back({u, 0.0f});
            uv.push_back({u, 1.0f});
        }
        for (uint32_t i = 0; i < kSegments; ++i) {
            const uint32_t in0 = first + 2 * i, out0 = in0 + 1, in1 = in0 + 2, out1 = in0 + 3;
            if (side > 0)
                triangles.insert(triangles.end(), {in0, in1, out1, in0, out1, out0});
            else
                triangles.insert(triangles.end(), {in0, out1, in1, in0, out0, out1});
        }
    }
    engine::Mesh mesh;
    mesh.name = "shock_ring";
    mesh.SetVertices(std::move(vertices));
    mesh.SetNormals(std::move(normals));
    mesh.SetUv(std::move(uv));
    mesh.SetTriangles(std::move(triangles));
    return mesh;
}

const engine::MeshRecipes kWeaponMeshes({{"arrow", Arrow}, {"spear", Spear}, {"shock_ring", ShockRing}});

}  // namespace
}  // namespace game
