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
struct InstanceBatch {
    const engine::Mesh* mesh = nullptr;
    const void* texture = nullptr;
    size_t first = 0;
    size_t count = 0;
};

struct DrawPlan {
    // Opaque items grouped by batch, then transparent items far to near, then shadow casters.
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

// Groups and sorts the frame's items. Opaque batches come in the order their mesh first
// appears, so a frame draws the same way every time; items without a mesh are dropped.
DrawPlan PlanDraws(const std::vector<DrawItem>& items, const glm::vec3& cameraPosition,
                   const PlanCulling& culling = {});

// Whether the sphere around an item's mesh bounds reaches into the clip volume of
// `viewProjection` (the space where x, y and z run from -w to w).
bool InClipVolume(const DrawItem& item, const glm::mat4& viewProjection);

// World position of an item's mesh centre, the point transparent sorting measures from.
glm::vec3 ItemCentre(const DrawItem& item);

}  // namespace frontend
