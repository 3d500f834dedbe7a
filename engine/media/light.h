#pragma once
// Scene lighting: the directional light (its direction is the object's forward) and the
// scene-wide ambient colour and fog, authored as components in the scene.
#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {

class Engine;

class DirectionalLight : public Component {
  public:
    glm::vec3 color{1.0f, 0.96f, 0.88f};
    float intensity = 1.0f;
    bool shadows = true;

    // The direction the light travels in world space (the object's forward).
    glm::vec3 direction() const;
    // The first active, enabled light in creation order, or nullptr.
    static DirectionalLight* Main(const Engine& engine);
};

class RenderSettings : public Component {
  public:
    glm::vec3 ambientColor{0.45f, 0.47f, 0.52f};
    bool fog = false;
    glm::vec3 fogColor{0.7f, 0.8f, 0.9f};
    // Linear fog: none at fogStart, full at fogEnd (distances from the camera).
    float fogStart = 50.0f;
    float fogEnd = 300.0f;

    // The first active, enabled settings in creation order, or these defaults when none.
    static const RenderSettings& Current(const Engine& engine);
};

}  // namespace engine
