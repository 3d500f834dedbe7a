#include "frontend/ui_mesh.h"

#include <algorithm>
#include <numeric>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/object.h"
#include "engine/media/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace frontend {

namespace {

const glm::vec3 kTowardsLight = glm::normalize(glm::vec3(-0.35f, 0.55f, -0.75f));
constexpr float kAmbient = 0.6f;
constexpr float kDiffuse = 0.55f;

bool IsElement(const engine::Object& o) {
    return o.GetComponent<engine::RectTransform>() || o.GetComponent<engine::Canvas>();
}

glm::mat4 LocalMatrix(const engine::Transform& t) {
    return glm::translate(glm::mat4(1.0f), t.localPosition) * glm::mat4_cast(t.localRotation) *
           glm::scale(glm::mat4(1.0f), t.localScale);
}

}  // namespace

void UiMeshTriangles(const engine::MeshRenderer& renderer, glm::vec2 screen,
                     std::vector<UiMeshTriangle>& out) {
    const engine::Mesh* mesh = renderer.DrawMesh();
    if (!mesh || !mesh->Validate().empty()) return;

    // From the mesh up to the nearest interface element: plain objects keep their full 3D pose
    // (a tilted coin shows its rim); the element places the result on screen.
    const engine::Object* o = &renderer.object();
    glm::mat4 toElement(1.0f);
    while (o && !IsElement(*o)) {
        toElement = LocalMatrix(o->transform()) * toElement;
        o = o->parent();
    }
    if (!o) return;  // under no canvas
    const engine::UiPlacement element = engine::PlaceUiObject(*o, screen);
    // A plain child fills its element, so its origin is the element's centre; an element mesh
    // is drawn in the element's own space.
    const bool self = o == &renderer.object();
    const glm::vec3 origin = self ? glm::vec3(0.0f) : glm::vec3(element.local.centre(), 0.0f);
    const float depthScale = element.scale();

    const std::vector<glm::vec3>& vertices = mesh->vertices();
    const std::vector<glm::vec4>& colors = mesh->colors();
    std::vector<glm::vec3> at(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const glm::vec3 p = origin + glm::vec3(toElement * glm::vec4(vertices[i], 1.0f));
        at[i] = glm::vec3(glm::vec2(element.toScreen * glm::vec3(glm::vec2(p), 1.0f)), p.z * depthScale);
    }

    const engine::Material& material = renderer.DrawMaterial();
    struct Face {
        uint32_t a, b, c;
        float depth;
        glm::vec4 color;
    };
    std::vector<Face> faces;
    const std::vector<uint32_t>& tris = mesh->triangles();
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        const uint32_t a = tris[i], b = tris[i + 1], c = tris[i + 2];
        const glm::vec3 n = glm::cross(at[b] - at[a], at[c] - at[a]);
        // Facing the viewer, who looks along +z; edge-on and back faces are left out.
        if (!(n.z < 0.0f)) continue;
        const float light = kAmbient + kDiffuse * std::max(0.0f, glm::dot(glm::normalize(n), kTowardsLight));
        glm::vec4 color = material.color;
        if (!colors.empty()) color *= (colors[a] + colors[b] + colors[c]) / 3.0f;
        color = glm::vec4(glm::min(glm::vec3(color) * light + material.emission, glm::vec3(1.0f)), color.a);
        faces.push_back({a, b, c, (at[a].z + at[b].z + at[c].z) / 3.0f, color});
    }
    std::stable_sort(faces.begin(), faces.end(),
                     [](const Face& x, const Face& y) { return x.depth > y.depth; });
    for (const Face& f : faces)
        out.push_back({{glm::vec2(at[f.a]), glm::vec2(at[f.b]), glm::vec2(at[f.c])}, f.color});
}

}  // namespace frontend
