#pragma once
// What one frame draws, worked out without GL: opaque meshes grouped into instanced batches,
// transparent ones sorted back to front, and the shadow casters' batches.
#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

namespace engine {
class Mesh;
}

namespace frontend {

struct DrawItem {
    const engine::Mesh* mesh = nullptr;
    const void* texture = nullptr;  // the material's texture (nullptr: plain colour)
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
    glm::vec3 emission{0.0f};
    float waves = 0.0f;  // the material's wave height: the surface moves with FrameView::time
    bool unlit = false;
    bool transparent = false;
    bool castShadows = true;
    bool receiveShadows = true;
};

// One instanced draw: `count` instances of one mesh and texture from `first` in DrawPlan::items.
// Its instances share the shading they ask for, so a batch is drawn by one program made for it
// (a software renderer pays for every branch a shader carries, taken or not).
struct InstanceBatch {
    const engine::Mesh* mesh = nullptr;
    const void* texture = nullptr;
    size_t first = 0;
    size_t count = 0;
    bool unlit = false;
    bool receiveShadows = true;
    bool waves = false;
    // How far from the camera its farthest item's bounds reach: whether fog can touch it.
    float reach = 0.0f;
};

struct DrawPlan {
    // Opaque items grouped by batch, then transparent items far to near, then shadow casters
    // (grouped by mesh alone: the map takes only depth).
    std::vector<DrawItem> items;
    std::vector<InstanceBatch> opaque;
    std::vector<InstanceBatch> transparent;  // in drawing order; neighbours merge when they share a mesh
    std::vector<InstanceBatch> shadowCasters;
};

// Clip volumes the items' bounds are tested against; a null one keeps every item. Software
// renderers shade vertices on one thread, so what cannot be seen is not sent at all.
struct PlanCulling {
    const glm::mat4* view = nullptr;    // the camera's projection * view: what is drawn on screen
    const glm::mat4* shadow = nullptr;  // the shadow map's: which casters are drawn into it
};

// Groups and sorts the frame's items; items without a mesh are dropped. Opaque items go near to
// far, within their batch and batch by batch (ranked by their nearest item), so the depth test
// turns away the pixels they hide before those are shaded. An item is ranked by the far side of
// its bounds: the ground and long walls hide little and go last. Ties keep the items' order, so
// a frame draws the same way every time.
DrawPlan PlanDraws(const std::vector<DrawItem>& items, const glm::vec3& cameraPosition,
                   const PlanCulling& culling = {});

// Whether the sphere around an item's mesh bounds reaches into the clip volume of
// `viewProjection` (the space where x, y and z run from -w to w).
bool InClipVolume(const DrawItem& item, const glm::mat4& viewProjection);

// Radius of the sphere around an item's mesh bounds, in world units (0 without a mesh).
float BoundingRadius(const DrawItem& item);

// World position of an item's mesh centre, the point transparent sorting measures from.
glm::vec3 ItemCentre(const DrawItem& item);

// Whether every triangle of the mesh has its three normals alike (within a rounding's width), so
// light worked out at its corners is the light in every pixel between them. A missing normal
// reads as straight up, as the renderer uploads it.
bool HasFlatFaces(const engine::Mesh& mesh);

}  // namespace frontend
