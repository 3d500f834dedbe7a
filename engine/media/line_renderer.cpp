/*
 * Reads a line's points back, either singly with a bounds check or all together converted to world
 * space.
 */
#include "engine/media/line_renderer.h"

#include <stdexcept>
#include <string>

#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace engine {

const glm::vec3& LineRenderer::GetPosition(size_t index) const {
    // The index is unsigned, so a negative value passed by mistake turns huge and is refused here
    // too.
    if (index >= points.size())
        throw std::out_of_range("line point " + std::to_string(index) + " of " +
                                std::to_string(points.size()));
    return points[index];
}

void LineRenderer::WorldPoints(std::vector<glm::vec3>& out) const {
    // Replaces whatever the caller's vector held; reusing one vector between calls can save
    // allocations.
    out = points;
    if (useWorldSpace) return;
    const glm::mat4 m = transform().localToWorld();
    // The w of 1 makes the object's translation apply to the points as well as its rotation and
    // scale.
    for (glm::vec3& p : out) p = glm::vec3(m * glm::vec4(p, 1.0f));
}

namespace {
const Registration<LineRenderer, Renderer> kLine("LineRenderer", [](auto& t) {
    t.Field("points", &LineRenderer::points);
    t.Field("useWorldSpace", &LineRenderer::useWorldSpace);
    t.Field("width", &LineRenderer::width);
    t.Field("startColor", &LineRenderer::startColor);
    t.Field("endColor", &LineRenderer::endColor);
});
}  // namespace

}  // namespace engine
