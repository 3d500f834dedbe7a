#include "frontend/draw_list.h"

#include <algorithm>
#include <map>
#include <utility>

#include "engine/media/mesh.h"

namespace frontend {

glm::vec3 ItemCentre(const DrawItem& item) {
    const glm::vec3 local = item.mesh ? item.mesh->bounds().center() : glm::vec3(0.0f);
    return glm::vec3(item.model * glm::vec4(local, 1.0f));
}

bool InClipVolume(const DrawItem& item, const glm::mat4& viewProjection) {
    if (!item.mesh) return false;
    const engine::Bounds& b = item.mesh->bounds();
    const glm::vec3 centre(item.model * glm::vec4(b.center(), 1.0f));
    const float scale =
        std::max({glm::length(glm::vec3(item.model[0])), glm::length(glm::vec3(item.model[1])),
                  glm::length(glm::vec3(item.model[2]))});
    const float radius = 0.5f * glm::length(b.size()) * scale;
    // The six planes w ± x, w ± y, w ± z, each a row sum of the matrix.
    const glm::mat4 m = glm::transpose(viewProjection);
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f}) {
            const glm::vec4 plane = m[3] + sign * m[axis];
            const float length = glm::length(glm::vec3(plane));
            if (length <= 0.0f) continue;
            if (glm::dot(glm::vec3(plane), centre) + plane.w < -radius * length) return false;
        }
    return true;
}

namespace {

using Key = std::pair<const engine::Mesh*, const void*>;

// Appends the items, grouped by key in first-seen order, as batches.
void AppendGrouped(const std::vector<const DrawItem*>& items, DrawPlan& plan,
                   std::vector<InstanceBatch>& batches) {
    std::map<Key, size_t> groupOf;
    std::vector<std::vector<const DrawItem*>> groups;
    for (const DrawItem* item : items) {
        auto [it, added] = groupOf.try_emplace(Key{item->mesh, item->texture}, groups.size());
        if (added) groups.emplace_back();
        groups[it->second].push_back(item);
    }
    for (const auto& group : groups) {
        batches.push_back({group.front()->mesh, group.front()->texture, plan.items.size(), group.size()});
        for (const DrawItem* item : group) plan.items.push_back(*item);
    }
}

}  // namespace

DrawPlan PlanDraws(const std::vector<DrawItem>& items, const glm::vec3& cameraPosition,
                   const PlanCulling& culling) {
    DrawPlan plan;
    std::vector<const DrawItem*> opaque, casters;
    std::vector<std::pair<float, const DrawItem*>> transparent;
    for (const DrawItem& item : items) {
        if (!item.mesh) continue;
        if (item.castShadows && (!culling.shadow || InClipVolume(item, *culling.shadow)))
            casters.push_back(&item);
        if (culling.view && !InClipVolume(item, *culling.view)) continue;
        if (item.transparent) {
            const glm::vec3 d = ItemCentre(item) - cameraPosition;
            transparent.emplace_back(glm::dot(d, d), &item);
        } else {
            opaque.push_back(&item);
        }
    }
    plan.items.reserve(opaque.size() + transparent.size() + casters.size());
    AppendGrouped(opaque, plan, plan.opaque);

    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [distance, item] : transparent) {
        if (!plan.transparent.empty() && plan.transparent.back().mesh == item->mesh &&
            plan.transparent.back().texture == item->texture)
            ++plan.transparent.back().count;
        else
            plan.transparent.push_back({item->mesh, item->texture, plan.items.size(), 1});
        plan.items.push_back(*item);
    }
    AppendGrouped(casters, plan, plan.shadowCasters);
    return plan;
}

}  // namespace frontend
