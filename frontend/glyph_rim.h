#pragma once
// The outline around a font's letters, baked into a coverage texture of its own: what the rim's
// ring of stamped copies of each letter leaves, worked out once per glyph, so a rimmed text
// costs one quad per letter for its rim instead of one per stamp.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "frontend/glyph_atlas.h"

namespace frontend {

class GlyphRim {
  public:
    // Copies of each letter stamped around it on a circle; kept as the look of a rim.
    static constexpr int kStamps = 12;
    // The widest rim baked, in bake pixels; wider ones are stamped.
    static constexpr float kMaxRadius = 12.0f;

    // A rim `radius` bake pixels wide around the atlas's glyphs, each stamp of `stampAlpha`.
    GlyphRim(const GlyphAtlas& atlas, float radius, float stampAlpha);

    // The rim quad of a glyph quad laid out over the atlas: grown by the rim, over the rim's
    // texels. A glyph met for the first time is baked now (and version() moves on).
    GlyphQuad Around(const GlyphQuad& glyph);

    int width() const { return width_; }
    int height() const { return height_; }
    // One byte of coverage per pixel, rows top-down.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    uint64_t version() const { return version_; }

  private:
    struct Cell {
        glm::ivec2 glyph0{0}, glyph1{0};  // the glyph's texels in the atlas, [glyph0, glyph1)
        glm::ivec2 at{0};                 // the cell's top-left in the rim texture
        glm::ivec2 margin{0};             // texels of rim on each side of the glyph
        bool baked = false;
    };
    void Bake(Cell& cell);

    const GlyphAtlas& atlas_;
    float stampAlpha_ = 0.0f;
    glm::vec2 radius_{0.0f};  // in atlas texels, across and down
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    uint64_t version_ = 1;
    std::unordered_map<uint64_t, Cell> cells_;  // by the glyph's top-left texel in the atlas
};

}  // namespace frontend
