#pragma once
// Meshes that sit under a canvas (a coin flying to the coin counter) are drawn with the interface,
// in its order, instead of in the world: their triangles are flattened to window pixels through
// the placement of the nearest element above them, seen from the front with a fixed light from
// the viewer's upper left. Back faces are left out and the rest go far to near, which draws any
// convex mesh exactly.
#include <vector>

#include <glm/glm.hpp>

namespace engine {
class MeshRenderer;
}

namespace frontend {

struct UiMeshTriangle {
    glm::vec2 corners[3];  // window pixels, origin bottom-left
    glm::vec4 color{1.0f};
};

// Appends the front-facing triangles of the renderer's mesh on a screen of `screen` pixels.
void UiMeshTriangles(const engine::MeshRenderer& renderer, glm::vec2 screen,
                     std::vector<UiMeshTriangle>& out);

}  // namespace frontend
