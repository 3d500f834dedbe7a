#pragma once
// The view into the scene. The world is left-handed (+X right, +Y up, +Z forward); OpenGL's eye
// space looks down -Z. ViewMatrix() therefore maps the camera's forward (+Z) to eye -Z by
// negating z after the inverse camera pose, which also turns the handedness right; with
// ProjectionMatrix() a point in front of the camera lands in GL clip space (depth -1..1).
#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {

class Engine;

class Camera : public Component {
  public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    glm::vec4 clearColor{0.53f, 0.72f, 0.89f, 1.0f};

    // World to GL eye space, from the object's position and rotation (its scale is ignored).
    glm::mat4 ViewMatrix() const;
    // Eye to GL clip space for a width / height aspect; bad values fall back to sane ones.
    glm::mat4 ProjectionMatrix(float aspect) const;
    // A world point in normalised viewport coordinates (0..1 from bottom left) and its distance
    // in front of the camera (negative behind it).
    glm::vec3 WorldToViewportPoint(const glm::vec3& world, float aspect) const;

    // The first active, enabled camera in creation order, or nullptr.
    static Camera* Main(const Engine& engine);
};

}  // namespace engine
