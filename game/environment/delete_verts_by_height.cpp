/*
 * Drops the triangles of its object's mesh that have a corner at or above a cut height in world
 * space. FirstFrame refuses an unfit mesh before it asks for a mutable one, so a throw there
 * leaves the mesh as it was. It then settles the cut height, filters the index list into a new one
 * and writes all four arrays back.
 */
#include "game/environment/delete_verts_by_height.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/media/renderer.h"

namespace game {
namespace {
const engine::Registration<DeleteVertsByHeight> kRegistration("DeleteVertsByHeight", [](auto& t) {
    t.Field("heightReferenceObject", &DeleteVertsByHeight::heightReferenceObject);
    t.Field("heightReferenceFloat", &DeleteVertsByHeight::heightReferenceFloat);
    t.Field("errorAdjustment", &DeleteVertsByHeight::errorAdjustment);
});
}  // namespace

void DeleteVertsByHeight::FirstFrame() {
    engine::MeshFilter* filter = GetComponent<engine::MeshFilter>();
    if (!filter || !filter->mesh) throw std::runtime_error("DeleteVertsByHeight has no mesh to trim");
    // A mesh that does not hold together is left as it is rather than cut into something worse.
    const std::string fault = filter->mesh->Validate();
    if (!fault.empty()) throw std::runtime_error("DeleteVertsByHeight cannot trim its mesh: " + fault);
    const size_t n = filter->mesh->vertexCount();
    if (filter->mesh->uv().size() != n || filter->mesh->normals().size() != n)
        throw std::runtime_error(
            "DeleteVertsByHeight needs one texture coordinate and one normal per vertex");

    engine::Mesh& mesh = filter->MutableMesh();
    const engine::Object* reference = heightReferenceObject.Get();
    // A reference object wins over the plain number. With a reference at height 2 and an
    // adjustment of 0.5, cutHeight() reports 2 while corners are compared with 2.5.
    heightCutOff = reference ? reference->transform().position().y : heightReferenceFloat;
    const float threshold = heightCutOff + errorAdjustment;

    std::vector<glm::vec3> vertices = mesh.vertices();
    std::vector<glm::vec2> uv = mesh.uv();
    std::vector<glm::vec3> normals = mesh.normals();
    const std::vector<uint32_t>& triangles = mesh.triangles();
    const glm::mat4 toWorld = transform().localToWorld();
    // The comparison is strict, so a corner exactly at the threshold counts as too high.
    auto below = [&](uint32_t index) { return (toWorld * glm::vec4(vertices[index], 1.0f)).y < threshold; };

    std::vector<uint32_t> kept;
    kept.reserve(triangles.size());
    // Writing the bound as i + 2 avoids unsigned wrap on an empty list and skips an incomplete
    // last group.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (below(a) && below(b) && below(c)) kept.insert(kept.end(), {a, b, c});
    }
    mesh.SetTriangles(std::move(kept));
    mesh.SetVertices(std::move(vertices));
    mesh.SetUv(std::move(uv));
    mesh.SetNormals(std::move(normals));
}

}  // namespace game
