/*
 * Derives view and projection matrices from the camera object's pose and lens fields, and uses
 * both to place world points on the viewport. Nothing is cached, so each call reflects the
 * transform and fields as they are at that moment. Main searches the engine's cameras anew on each
 * call.
 */
#include "engine/media/camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"

namespace engine {

glm::mat4 Camera::ViewMatrix() const {
    const Transform& t = transform();
    const glm::mat4 pose = glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    const glm::mat4 flipZ = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f));
    // The flip must come after the inverse: a point 5 units ahead has z = 5 in the camera's own
    // space and becomes -5, where GL looks.
    return flipZ * glm::inverse(pose);
}

// Each bad value is replaced on its own. The far plane is checked against the corrected near
// plane, so near 0.3 with far 0.1 gives far 1000.3.
glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    const float fov =
        std::isfinite(fieldOfView) && fieldOfView > 1.0f && fieldOfView < 179.0f ? fieldOfView : 60.0f;
    const float a = std::isfinite(aspect) && aspect > 0.0f ? aspect : 1.0f;
    const float n = std::isfinite(nearClip) && nearClip > 0.0f ? nearClip : 0.01f;
    const float f = std::isfinite(farClip) && farClip > n ? farClip : n + 1000.0f;
    return glm::perspectiveRH_NO(glm::radians(fov), a, n, f);
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world, float aspect) const {
    const glm::vec4 eye = ViewMatrix() * glm::vec4(world, 1.0f);
    const glm::vec4 clip = ProjectionMatrix(aspect) * eye;
    // A point level with the camera has w near 0; the tiny substitute avoids dividing by zero.
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    // Maps -1..1 to 0..1, so the centre lands on 0.5; negating eye z makes distance ahead
    // positive.
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, -eye.z};
}

Camera* Camera::Main(const Engine& engine) {
    for (Camera* c : engine.Each<Camera>())
        if (c->isActiveAndEnabled()) return c;
    return nullptr;
}

namespace {
const Registration<Camera> kCamera("Camera", [](auto& t) {
    t.Field("fieldOfView", &Camera::fieldOfView);
    t.Field("nearClip", &Camera::nearClip);
    t.Field("farClip", &Camera::farClip);
    t.Field("clearColor", &Camera::clearColor);
});
}  // namespace

}  // namespace engine
