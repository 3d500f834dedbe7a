#pragma once
// The project's named tags and up to 32 named layers.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class TagsAndLayers {
  public:
    TagsAndLayers();
    void SetLayerName(int layer, std::string name);
    // The layer's index, or -1 when no layer has that name.
    int NameToLayer(std::string_view name) const;
    const std::string& LayerToName(int layer) const;
    // Mask of the named layers; unknown names are ignored.
    uint32_t GetMask(std::initializer_list<std::string_view> names) const;

    // Whether solid colliders on the two layers push each other (all pairs do unless turned off).
    void SetLayersCollide(int a, int b, bool collide);
    bool LayersCollide(int a, int b) const {
        return a < 0 || b < 0 || a >= 32 || b >= 32 || (collides_[static_cast<size_t>(a)] >> b & 1u);
    }

    void AddTag(std::string tag);
    bool HasTag(std::string_view tag) const;
    const std::vector<std::string>& tags() const { return tags_; }

  private:
    std::array<std::string, 32> layers_;
    std::vector<std::string> tags_;
    std::array<uint32_t, 32> collides_;
};

constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

}  // namespace engine
