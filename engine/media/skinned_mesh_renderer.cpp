/*
 * Builds one mesh out of boxes that each follow a single bone, and works out where its vertices
 * are from the bones' current transforms. Waking turns bone names into objects and, when no mesh
 * is set, bakes the boxes in the pose the bones have at that moment, so they must already stand in
 * their rest pose. Afterwards BoneMatrices joins each bone's present world matrix to the bind pose
 * kept in the mesh, and the two skinning functions apply the result. Index order ties it together:
 * entry b of the bones must match bind pose b and the vertices marked b.
 */
#include "engine/media/skinned_mesh_renderer.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace engine {
namespace {

// Depth first, starting with the root itself, so when several objects share a name the first in
// child order wins.
Object* FindByName(Object& root, const std::string& name) {
    if (root.name == name) return &root;
    for (const auto& child : root.children())
        if (Object* found = FindByName(*child, name)) return found;
    return nullptr;
}

}  // namespace

Mesh BuildSkinnedFromBoxes(const std::vector<SkinBoxPart>& parts, const std::vector<glm::mat4>& boneToMesh) {
    const Mesh unit = Mesh::Box(glm::vec3(1.0f));
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uv;
    std::vector<glm::vec4> colors;
    std::vector<uint32_t> triangles;
    std::vector<uint16_t> boneIndices;
    for (const SkinBoxPart& part : parts) {
        // Bone indices are stored in 16 bits, so 65535 is the highest that fits. The negative test
        // comes first because the cast would turn -1 into a huge number.
        if (part.bone < 0 || static_cast<size_t>(part.bone) >= boneToMesh.size() || part.bone > 0xffff)
            throw std::invalid_argument("box part names bone " + std::to_string(part.bone) +
                                        " which has no pose");
        const glm::mat4& toMesh = boneToMesh[static_cast<size_t>(part.bone)];
        // The inverse transpose keeps normals perpendicular to their faces when the bone is scaled
        // unevenly: under a scale of (2, 1, 1) the direction (1, 1, 0) becomes (0.5, 1, 0).
        const glm::mat3 normalToMesh = glm::transpose(glm::inverse(glm::mat3(toMesh)));
        const auto base = static_cast<uint32_t>(positions.size());
        for (size_t i = 0; i < unit.vertexCount(); ++i) {
            const glm::vec3 local = part.center + part.rotation * (unit.vertices()[i] * part.size);
            positions.push_back(glm::vec3(toMesh * glm::vec4(local, 1.0f)));
            normals.push_back(glm::normalize(normalToMesh * (part.rotation * unit.normals()[i])));
            uv.push_back(unit.uv()[i]);
            colors.push_back(part.color);
            boneIndices.push_back(static_cast<uint16_t>(part.bone));
        }
        // A box scaled negatively on one axis turns inside out: keep it facing outwards.
        const bool flip =
            part.size.x * part.size.y * part.size.z * glm::determinant(glm::mat3(toMesh)) < 0.0f;
        for (size_t t = 0; t < unit.triangles().size(); t += 3) {
            const uint32_t a = unit.triangles()[t], b = unit.triangles()[t + 1], c = unit.triangles()[t + 2];
            // Swapping the last two corners reverses the winding. Size (-1, 2, 1) under a bone of
            // determinant 1 gives -2 and swaps; two negative axes cancel out and keep the order.
            triangles.insert(triangles.end(), {base + a, base + (flip ? c : b), base + (flip ? b : c)});
        }
    }
    std::vector<glm::mat4> bindPoses;
    bindPoses.reserve(boneToMesh.size());
    // Bones without a box get a bind pose too, so that positions in this list stay equal to bone
    // indices.
    for (const glm::mat4& m : boneToMesh) bindPoses.push_back(glm::inverse(m));
    Mesh mesh;
    mesh.name = "skinned boxes";
    mesh.SetVertices(std::move(positions));
    mesh.SetNormals(std::move(normals));
    mesh.SetUv(std::move(uv));
    mesh.SetColors(std::move(colors));
    mesh.SetTriangles(std::move(triangles));
    mesh.SetSkin(std::move(boneIndices), std::move(bindPoses));
    return mesh;
}

void SkinnedMeshRenderer::Wake() {
    // Bones that are already filled in skip the whole step, including building a mesh from the
    // boxes.
    if (bones.empty() && (!boneNames.empty() || !boxes.empty())) ResolveAndBuild();
}

void SkinnedMeshRenderer::ResolveAndBuild() {
    // Missing names go at the end, so the indices of the listed names, which an assigned mesh may
    // rely on, don't shift. Names {hip} with boxes on hip, arm and arm become {hip, arm}.
    for (const SkinBox& box : boxes)
        if (std::find(boneNames.begin(), boneNames.end(), box.bone) == boneNames.end())
            boneNames.push_back(box.bone);
    Object& root = rootBone ? *rootBone : object();
    // Collected aside, so a name that isn't found throws before `bones` is touched.
    std::vector<Ref<Object>> found;
    for (const std::string& name : boneNames) {
        Object* bone = FindByName(root, name);
        if (!bone) throw std::runtime_error("no bone named '" + name + "' under '" + root.name + "'");
        found.emplace_back(bone);
    }
    bones = std::move(found);
    // An assigned or previously built mesh is kept; calling this again only looks up the bones
    // anew.
    if (mesh || boxes.empty()) return;

    // Takes each bone's world pose into this object's space: unrotated and unscaled, an object at
    // x = 10 with a bone at x = 12 gives x = 2.
    const glm::mat4 worldToMesh = transform().worldToLocal();
    std::vector<glm::mat4> boneToMesh;
    for (const Ref<Object>& bone : bones)
        boneToMesh.push_back(worldToMesh * bone->transform().localToWorld());
    std::vector<SkinBoxPart> parts;
    for (const SkinBox& box : boxes) {
        // The search can't fail, because the first loop added every box's bone to the names.
        const auto index = std::find(boneNames.begin(), boneNames.end(), box.bone) - boneNames.begin();
        parts.push_back({static_cast<int>(index), box.center, box.size, box.rotation, box.color});
    }
    mesh = std::make_shared<Mesh>(BuildSkinnedFromBoxes(parts, boneToMesh));
}

void SkinnedMeshRenderer::BoneMatrices(std::vector<glm::mat4>& out) const {
    out.clear();
    if (!mesh) return;
    const glm::mat4 own = transform().localToWorld();
    const std::vector<glm::mat4>& bind = mesh->bindPoses();
    out.reserve(bind.size());
    for (size_t b = 0; b < bind.size(); ++b) {
        Object* bone = b < bones.size() ? bones[b].Get() : nullptr;
        // Vertices are stored in mesh space, so the fallback needs no bind pose: the own matrix
        // alone shows the part as it was when bound.
        out.push_back(bone ? bone->transform().localToWorld() * bind[b] : own);
    }
}

void SkinnedMeshRenderer::ComputeSkinnedPositions(std::vector<glm::vec3>& out) const {
    out.clear();
    // The loop below indexes the matrices without a range check, so a mesh that fails validation
    // has to stop here.
    if (!mesh || !mesh->Validate().empty() || mesh->boneIndices().empty()) return;
    std::vector<glm::mat4> matrices;
    BoneMatrices(matrices);
    const auto& vertices = mesh->vertices();
    const auto& boneOf = mesh->boneIndices();
    out.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
        out[i] = glm::vec3(matrices[boneOf[i]] * glm::vec4(vertices[i], 1.0f));
}

void SkinnedMeshRenderer::ComputeSkinned(std::vector<glm::vec3>& positions,
                                         std::vector<glm::vec3>& normals) const {
    // This call also does the mesh checks; the mesh may be null until the positions are known not
    // to be empty.
    ComputeSkinnedPositions(positions);
    normals.clear();
    if (positions.empty()) return;
    std::vector<glm::mat4> matrices;
    BoneMatrices(matrices);
    std::vector<glm::mat3> normalMatrices;
    for (const glm::mat4& m : matrices) normalMatrices.push_back(glm::transpose(glm::inverse(glm::mat3(m))));
    const auto& meshNormals = mesh->normals();
    const auto& boneOf = mesh->boneIndices();
    // Filled with up vectors first, so a mesh without normals still gives one for each position.
    normals.resize(positions.size(), glm::vec3(0.0f, 1.0f, 0.0f));
    for (size_t i = 0; i < meshNormals.size(); ++i) {
        const glm::vec3 n = normalMatrices[boneOf[i]] * meshNormals[i];
        const float len = glm::length(n);
        // The comparison is false for NaN as well, so a normal spoilt by a bone matrix with no
        // inverse becomes up instead of spreading NaN.
        normals[i] = len > 1e-12f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f);
    }
}

namespace {
const RecordRegistration<SkinBox> kSkinBox("SkinBox", [](auto& t) {
    t.Field("bone", &SkinBox::bone);
    t.Field("center", &SkinBox::center);
    t.Field("size", &SkinBox::size);
    t.Field("rotation", &SkinBox::rotation);
    t.Field("color", &SkinBox::color);
});
// Field names are plain strings, so renaming a member doesn't rename its field.
const Registration<SkinnedMeshRenderer, Renderer> kSkinned("SkinnedMeshRenderer", [](auto& t) {
    t.Field("mesh", &SkinnedMeshRenderer::mesh);
    t.Field("bones", &SkinnedMeshRenderer::bones);
    t.Field("boneNames", &SkinnedMeshRenderer::boneNames);
    t.Field("rootBone", &SkinnedMeshRenderer::rootBone);
    t.Field("boxes", &SkinnedMeshRenderer::boxes);
});
}  // namespace

}  // namespace engine
