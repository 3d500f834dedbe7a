/*
 * Keeps a list of tags and 32 layer slots, where a layer's index is also its bit in masks and in
 * the collision table. The setters ignore layer indices outside 0 to 31.
 */
#include "engine/core/tags_layers.h"

#include <algorithm>

namespace engine {

TagsAndLayers::TagsAndLayers() {
    layers_[0] = "Default";
    tags_ = {"Untagged"};
    collides_.fill(0xFFFFFFFFu);
}

// Writes both rows because LayersCollide reads only row a: turning off 3 and 8 clears bit 8 in row
// 3 and bit 3 in row 8.
void TagsAndLayers::SetLayersCollide(int a, int b, bool collide) {
    if (a < 0 || b < 0 || a >= 32 || b >= 32) return;
    const auto set = [collide](uint32_t& row, int bit) {
        row = collide ? row | (1u << bit) : row & ~(1u << bit);
    };
    set(collides_[static_cast<size_t>(a)], b);
    set(collides_[static_cast<size_t>(b)], a);
}

void TagsAndLayers::SetLayerName(int layer, std::string name) {
    if (layer >= 0 && layer < 32) layers_[static_cast<size_t>(layer)] = std::move(name);
}

int TagsAndLayers::NameToLayer(std::string_view name) const {
    // Unnamed slots are skipped, so an empty name gives -1; for a duplicate name the lowest index
    // wins.
    for (size_t i = 0; i < layers_.size(); ++i)
        if (!layers_[i].empty() && layers_[i] == name) return static_cast<int>(i);
    return -1;
}

const std::string& TagsAndLayers::LayerToName(int layer) const {
    // Static because the returned reference must outlive the call.
    static const std::string none;
    return layer >= 0 && layer < 32 ? layers_[static_cast<size_t>(layer)] : none;
}

uint32_t TagsAndLayers::GetMask(std::initializer_list<std::string_view> names) const {
    uint32_t mask = 0;
    for (auto n : names)
        if (int l = NameToLayer(n); l >= 0) mask |= 1u << l;
    return mask;
}

void TagsAndLayers::AddTag(std::string tag) {
    if (!HasTag(tag)) tags_.push_back(std::move(tag));
}

bool TagsAndLayers::HasTag(std::string_view tag) const {
    return std::find(tags_.begin(), tags_.end(), tag) != tags_.end();
}

}  // namespace engine
