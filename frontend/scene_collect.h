#pragma once
// Gathers what the engine's current frame shows into a FrameScene: the main camera, the light,
// ambient and fog, the active and enabled mesh, skinned and line renderers, particle effects and
// the UI canvases.
#include <memory>
#include <unordered_map>

#include <glm/glm.hpp>

#include "engine/core/identity.h"
#include "frontend/frame_scene.h"

namespace engine {
class Engine;
class Mesh;
class SkinnedMeshRenderer;
}  // namespace engine

namespace frontend {

class UiCollector;

class SceneCollector {
  public:
    SceneCollector();
    ~SceneCollector();

    // Refills `out` for a view of `size` pixels.
    void Collect(engine::Engine& engine, glm::ivec2 size, FrameScene& out);

  private:
    // A skinned renderer's posed mesh, rebuilt in world space every frame.
    struct Skin {
        engine::Ref<engine::SkinnedMeshRenderer> owner;
        std::unique_ptr<engine::Mesh> mesh;
        uint64_t sourceVersion = 0;
        uint64_t usedFrame = 0;
    };
    const engine::Mesh* Pose(const engine::SkinnedMeshRenderer& renderer);

    std::unique_ptr<UiCollector> ui_;
    std::unordered_map<const engine::SkinnedMeshRenderer*, Skin> skins_;
    std::vector<glm::vec3> positions_, normals_, points_;
    uint64_t frame_ = 0;
};

// The sky colours that go with a camera's clear colour (and the fog colour when fog is on).
void SkyFromClearColor(const glm::vec3& clear, FrameView& view);

}  // namespace frontend
