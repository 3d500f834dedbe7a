/*
 * Bakes placed parts into a single mesh and keeps a table from mesh ids to the functions that
 * build them. AssembleMesh writes every part's placement and colour into the vertices themselves,
 * so the result draws as one mesh. Registration fills the table, often during static
 * initialisation, and MakeRecipeMesh looks an id up and runs its maker.
 */
#include "engine/media/mesh_assembly.h"

#include <map>
#include <stdexcept>

#include "engine/core/transform.h"

namespace engine {

Mesh AssembleMesh(const std::vector<MeshPart>& parts, std::string name) {
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uv;
    std::vector<glm::vec4> colors;
    std::vector<uint32_t> triangles;
    for (const MeshPart& part : parts) {
        // A part's indices count from its own first vertex, so they shift by the vertices already
        // stored: after a part of 24 vertices, index 0 of the next becomes 24.
        const auto base = static_cast<uint32_t>(positions.size());
        // The inverse transpose keeps normals perpendicular to their faces under uneven scale; it
        // needs a placement without a zero scale.
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(part.place)));
        const Mesh& m = part.mesh;
        for (size_t i = 0; i < m.vertexCount(); ++i) {
            positions.push_back(glm::vec3(part.place * glm::vec4(m.vertices()[i], 1.0f)));
            // Missing attributes get defaults, so every array stays as long as the positions.
            const glm::vec3 n = i < m.normals().size() ? m.normals()[i] : glm::vec3(0, 1, 0);
            normals.push_back(glm::normalize(normalMatrix * n));
            uv.push_back(i < m.uv().size() ? m.uv()[i] : glm::vec2(0.0f));
            colors.push_back(part.color * (i < m.colors().size() ? m.colors()[i] : glm::vec4(1.0f)));
        }
        // A mirroring placement turns faces inside out; swapping two corners keeps them outward.
        const bool mirrored = glm::determinant(glm::mat3(part.place)) < 0.0f;
        const auto& t = m.triangles();
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            triangles.push_back(base + t[i]);
            triangles.push_back(base + (mirrored ? t[i + 2] : t[i + 1]));
            triangles.push_back(base + (mirrored ? t[i + 1] : t[i + 2]));
        }
    }
    Mesh out;
    out.name = std::move(name);
    out.SetVertices(std::move(positions));
    out.SetNormals(std::move(normals));
    out.SetUv(std::move(uv));
    out.SetColors(std::move(colors));
    out.SetTriangles(std::move(triangles));
    return out;
}

glm::mat4 Place(const glm::vec3& position, const glm::vec3& degrees, const glm::vec3& scale) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(QuatFromEuler(degrees));
    return glm::scale(m, scale);
}

namespace {
// A function-local static is built on first use, so registrations in other source files may run in
// any order.
std::map<std::string, MeshMaker>& Makers() {
    static std::map<std::string, MeshMaker> makers;
    return makers;
}
}  // namespace

void RegisterMeshRecipe(std::string id, MeshMaker make) {
    if (!Makers().emplace(id, std::move(make)).second)
        throw std::logic_error("the mesh id '" + id + "' is registered twice");
}

MeshRecipes::MeshRecipes(std::initializer_list<std::pair<std::string, MeshMaker>> recipes) {
    for (const auto& [id, make] : recipes) RegisterMeshRecipe(id, make);
}

std::shared_ptr<Mesh> MakeRecipeMesh(const std::string& id) {
    auto it = Makers().find(id);
    if (it == Makers().end()) return nullptr;
    return std::make_shared<Mesh>(it->second());
}

}  // namespace engine
