// The weapons' shapes, made by code and registered under the mesh ids their templates use. Each
// points along +Z with its middle at the origin; the material's colour multiplies the parts'.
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

const engine::MeshRecipes kWeaponMeshes({{"arrow", Arrow}, {"spear", Spear}});

}  // namespace
}  // namespace game
