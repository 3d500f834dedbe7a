/*
 * Turns a frame's loose items into an ordered plan the renderer can draw by index ranges.
 * PlanDraws tests each item's bounding sphere against the clip volumes it is given, ranks what
 * remains by distance and copies it into one array, to which the batches refer by first index and
 * count. A batch therefore holds its items side by side, and an index is recorded just before its
 * items are pushed. The grouping and the merging of transparent neighbours compare the same key,
 * so both agree on what may share a draw.
 */
#include "frontend/draw_list.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "engine/media/mesh.h"

namespace frontend {

// Without a mesh the local centre is the origin, so the result is the matrix's translation.
glm::vec3 ItemCentre(const DrawItem& item) {
    const glm::vec3 local = item.mesh ? item.mesh->bounds().center() : glm::vec3(0.0f);
    return glm::vec3(item.model * glm::vec4(local, 1.0f));
}

float BoundingRadius(const DrawItem& item) {
    if (!item.mesh) return 0.0f;
    // The longest axis of the matrix scales the whole sphere, so uneven scaling errs on the large
    // side: a 2 x 2 x 2 box stretched by 3 along one axis gets 1.73 * 3 = 5.2.
    const float scale =
        std::max({glm::length(glm::vec3(item.model[0])), glm::length(glm::vec3(item.model[1])),
                  glm::length(glm::vec3(item.model[2]))});
    return 0.5f * glm::length(item.mesh->bounds().size()) * scale;
}

// A sphere fails once it lies wholly behind one plane. Near a corner of the volume it may pass
// although it is outside, which costs a draw but loses nothing visible.
bool InClipVolume(const DrawItem& item, const glm::mat4& viewProjection) {
    if (!item.mesh) return false;
    const glm::vec3 centre = ItemCentre(item);
    const float radius = BoundingRadius(item);
    // The six planes w ± x, w ± y, w ± z, each a row sum of the matrix.
    const glm::mat4 m = glm::transpose(viewProjection);
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f}) {
            const glm::vec4 plane = m[3] + sign * m[axis];
            const float length = glm::length(glm::vec3(plane));
            // A plane without a direction cannot separate anything, so it is passed over. The
            // others are not normalised; the radius is scaled by their length instead.
            if (length <= 0.0f) continue;
            if (glm::dot(glm::vec3(plane), centre) + plane.w < -radius * length) return false;
        }
    return true;
}

bool HasFlatFaces(const engine::Mesh& mesh) {
    const auto& normals = mesh.normals();
    const auto normal = [&](uint32_t i) { return i < normals.size() ? normals[i] : glm::vec3(0, 1, 0); };
    const auto& t = mesh.triangles();
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const glm::vec3 a = normal(t[i]);
        // The tolerance grows with the normal: one of length 5 may differ by 0.0005, and one
        // shorter than 1 by 0.0001.
        const float tolerance = 1e-4f * std::max(glm::length(a), 1.0f);
        if (glm::length(normal(t[i + 1]) - a) > tolerance || glm::length(normal(t[i + 2]) - a) > tolerance)
            return false;
    }
    return true;
}

namespace {

// What items must share to be drawn in one batch: mesh, texture and the shading they ask for.
using Key = std::tuple<const engine::Mesh*, const void*, bool, bool, bool>;

InstanceBatch BatchOf(const DrawItem& item, bool withShading) {
    InstanceBatch b;
    b.mesh = item.mesh;
    // Leaving the shading at its defaults gives items of one mesh equal keys whatever their
    // textures, which is how shadow casters merge.
    if (!withShading) return b;
    b.texture = item.texture;
    b.unlit = item.unlit;
    b.receiveShadows = item.receiveShadows;
    b.waves = item.waves > 0.0f;
    return b;
}

Key KeyOf(const InstanceBatch& b) {
    return {b.mesh, b.texture, b.unlit, b.receiveShadows, b.waves};
}

// The distance from the camera to the far side of the sphere around an item's bounds.
float FarReach(const DrawItem& item, const glm::vec3& cameraPosition) {
    return glm::length(ItemCentre(item) - cameraPosition) + BoundingRadius(item);
}

// Appends the items (each with its far reach), grouped by batch in the order given, as batches.
// Without shading the batches only keep the mesh apart.
void AppendGrouped(const std::vector<std::pair<float, const DrawItem*>>& items, bool withShading,
                   DrawPlan& plan, std::vector<InstanceBatch>& batches) {
    // The map only finds a group's index. The groups keep the order of first appearance, as the
    // map's own order follows pointer values and would change between runs.
    std::map<Key, size_t> groupOf;
    std::vector<std::vector<std::pair<float, const DrawItem*>>> groups;
    for (const auto& entry : items) {
        auto [it, added] = groupOf.try_emplace(KeyOf(BatchOf(*entry.second, withShading)), groups.size());
        if (added) groups.emplace_back();
        groups[it->second].push_back(entry);
    }
    for (const auto& group : groups) {
        InstanceBatch b = BatchOf(*group.front().second, withShading);
        b.first = plan.items.size();
        b.count = group.size();
        for (const auto& [reach, item] : group) {
            b.reach = std::max(b.reach, reach);
            plan.items.push_back(*item);
        }
        batches.push_back(b);
    }
}

}  // namespace

DrawPlan PlanDraws(const std::vector<DrawItem>& items, const glm::vec3& cameraPosition,
                   const PlanCulling& culling) {
    DrawPlan plan;
    std::vector<std::pair<float, const DrawItem*>> casters;
    std::vector<std::pair<float, const DrawItem*>> opaque;
    std::vector<std::pair<float, const DrawItem*>> transparent;
    for (const DrawItem& item : items) {
        if (!item.mesh) continue;
        const float reach = FarReach(item, cameraPosition);
        if (item.castShadows && (!culling.shadow || InClipVolume(item, *culling.shadow)))
            casters.emplace_back(reach, &item);
        // This comes after the caster test because an item off screen can still throw its shadow
        // into view.
        if (culling.view && !InClipVolume(item, *culling.view)) continue;
        if (item.transparent) {
            const glm::vec3 d = ItemCentre(item) - cameraPosition;
            // The squared distance sorts like the distance itself, without a root.
            transparent.emplace_back(glm::dot(d, d), &item);
        } else {
            opaque.emplace_back(reach, &item);
        }
    }
    plan.items.reserve(opaque.size() + transparent.size() + casters.size());
    // Near to far: grouping in that order keeps each batch's items sorted and puts the batches
    // in the order of their nearest item.
    std::stable_sort(opaque.begin(), opaque.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    AppendGrouped(opaque, true, plan, plan.opaque);

    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [distance, item] : transparent) {
        InstanceBatch b = BatchOf(*item, true);
        const float reach = FarReach(*item, cameraPosition);
        // Only the last batch may take the item, or the far-to-near order would break: meshes A A
        // B A give three batches of 2, 1 and 1.
        if (!plan.transparent.empty() && KeyOf(plan.transparent.back()) == KeyOf(b)) {
            ++plan.transparent.back().count;
            plan.transparent.back().reach = std::max(plan.transparent.back().reach, reach);
        } else {
            b.first = plan.items.size();
            b.count = 1;
            b.reach = reach;
            plan.transparent.push_back(b);
        }
        plan.items.push_back(*item);
    }
    // Casters are copied again after the drawn items, so an opaque caster can hold two places in
    // the plan.
    AppendGrouped(casters, false, plan, plan.shadowCasters);
    return plan;
}

}  // namespace frontend
