/*
 * Builds a second texture holding the outline of each atlas glyph, and maps a laid-out glyph quad
 * to the quad of its outline. The constructor reserves a cell per glyph and fixes the texture
 * size, while the pixels of a cell are computed the first time Around meets that glyph. Cells are
 * found by the glyph's top-left atlas texel, recovered from the quad's texture coordinates, so no
 * code point is needed. The atlas is held by reference and read during later bakes, so it must
 * outlive this object and keep its pixels.
 */
#include "frontend/glyph_rim.h"

#include <algorithm>
#include <cmath>

namespace frontend {

namespace {

constexpr int kCellGap = 2;  // zero texels between cells, so filtering does not bleed

uint64_t Key(glm::ivec2 glyph0) {
    // Going through uint32_t keeps a negative y from sign-extending over the half that holds x.
    return static_cast<uint64_t>(static_cast<uint32_t>(glyph0.x)) << 32 | static_cast<uint32_t>(glyph0.y);
}

glm::ivec2 Texel(glm::vec2 uv, glm::ivec2 size) {
    // Rounding undoes the small float error of dividing texel positions by the atlas size;
    // truncation could land one texel short and miss the key.
    return glm::ivec2(glm::round(uv * glm::vec2(size)));
}

}  // namespace

GlyphRim::GlyphRim(const GlyphAtlas& atlas, float radius, float stampAlpha)
    : atlas_(atlas), stampAlpha_(stampAlpha) {
    const glm::ivec2 atlasSize(atlas.width(), atlas.height());
    std::vector<std::pair<uint32_t, const Glyph*>> glyphs;
    for (const auto& [codepoint, glyph] : atlas.glyphs()) glyphs.emplace_back(codepoint, &glyph);
    // The map's own order is unspecified. Code points are unique, so the pointers in the pairs
    // never decide the order.
    std::sort(glyphs.begin(), glyphs.end());  // the same layout every time
    // Shelves as wide as the atlas, cells left to right.
    width_ = atlas.width();
    glm::ivec2 pen(kCellGap);
    int shelf = 0;
    for (const auto& [codepoint, g] : glyphs) {
        const glm::ivec2 glyph0 = Texel(g->uv0, atlasSize), glyph1 = Texel(g->uv1, atlasSize);
        const glm::vec2 pixels = g->offset1 - g->offset0;
        if (glyph1.x <= glyph0.x || glyph1.y <= glyph0.y || pixels.x <= 0.0f || pixels.y <= 0.0f) continue;
        // Code points that share one bitmap share one cell.
        if (cells_.count(Key(glyph0))) continue;
        // Oversampled atlases hold more texels than bake pixels across.
        const glm::vec2 texelsPerPixel = glm::vec2(glyph1 - glyph0) / pixels;
        // The first glyph kept sets the radius in texels for all cells. With two texels per pixel
        // across and one down, a radius of 3 becomes (6, 3), and the margin below (7, 4), one
        // texel more than the rim reaches.
        if (radius_ == glm::vec2(0.0f)) radius_ = radius * texelsPerPixel;
        Cell cell;
        cell.glyph0 = glyph0;
        cell.glyph1 = glyph1;
        cell.margin = glm::ivec2(glm::ceil(radius_)) + 1;
        const glm::ivec2 size = glyph1 - glyph0 + cell.margin * 2;
        // Starts a new shelf below the tallest cell of the current one when this cell and its gap
        // would cross the right edge.
        if (pen.x + size.x + kCellGap > width_) {
            pen = {kCellGap, pen.y + shelf + kCellGap};
            shelf = 0;
        }
        cell.at = pen;
        pen.x += size.x + kCellGap;
        shelf = std::max(shelf, size.y);
        cells_.emplace(Key(glyph0), cell);
    }
    height_ = pen.y + shelf + kCellGap;
    pixels_.assign(static_cast<size_t>(width_) * height_, 0);
}

void GlyphRim::Bake(Cell& cell) {
    const std::vector<uint8_t>& coverage = atlas_.pixels();
    const int atlasWidth = atlas_.width();
    // The glyph's coverage as its stamped quad shows it: filtered, nothing outside the quad.
    auto sample = [&](glm::vec2 p) {
        if (p.x < cell.glyph0.x || p.y < cell.glyph0.y || p.x > cell.glyph1.x || p.y > cell.glyph1.y)
            return 0.0f;
        // Texel centres lie at half coordinates, so p = 10.5 gives index 10 with weight 0 and
        // reads that texel unblended.
        const glm::vec2 f = p - 0.5f;
        const glm::ivec2 i(glm::floor(f));
        const glm::vec2 t = f - glm::vec2(i);
        auto at = [&](int x, int y) -> float {
            if (x < cell.glyph0.x || y < cell.glyph0.y || x >= cell.glyph1.x || y >= cell.glyph1.y)
                return 0.0f;
            return coverage[static_cast<size_t>(y) * atlasWidth + x];
        };
        const float top = glm::mix(at(i.x, i.y), at(i.x + 1, i.y), t.x);
        const float bottom = glm::mix(at(i.x, i.y + 1), at(i.x + 1, i.y + 1), t.x);
        return glm::mix(top, bottom, t.y) / 255.0f;
    };
    glm::vec2 offsets[kStamps];
    for (int k = 0; k < kStamps; ++k) {
        const float angle = 6.2831853f * static_cast<float>(k) / kStamps;
        // radius_ differs across and down, so this is an ellipse in texels but a circle in bake
        // pixels.
        offsets[k] = glm::vec2(std::cos(angle), std::sin(angle)) * radius_;
    }
    const glm::ivec2 size = cell.glyph1 - cell.glyph0 + cell.margin * 2;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const glm::vec2 p = glm::vec2(cell.glyph0 - cell.margin + glm::ivec2(x, y)) + 0.5f;
            // Stamps of one colour laid over each other: what shows through is the product.
            float through = 1.0f;
            // Looking up p - o has the same effect as moving the glyph by o. Two full stamps of
            // alpha 0.5 let 0.25 through, which makes a rim of 0.75.
            for (const glm::vec2& o : offsets) through *= 1.0f - stampAlpha_ * sample(p - o);
            const float rim = 1.0f - through;
            const size_t index = static_cast<size_t>(cell.at.y + y) * width_ + cell.at.x + x;
            pixels_[index] = static_cast<uint8_t>(std::lround(rim * 255.0f));
        }
    cell.baked = true;
}

GlyphQuad GlyphRim::Around(const GlyphQuad& glyph) {
    const glm::ivec2 atlasSize(atlas_.width(), atlas_.height());
    // Layout swaps v between the corners, so the minimum of both is needed to get the top-left
    // that the cells are keyed by.
    const glm::ivec2 glyph0 = Texel(glm::min(glyph.uv0, glyph.uv1), atlasSize);
    auto it = cells_.find(Key(glyph0));
    // Both corners are the same point, so the returned quad covers no area.
    if (it == cells_.end()) return {glyph.p0, glyph.p0, glyph.uv0, glyph.uv0};  // not of this atlas
    Cell& cell = it->second;
    if (!cell.baked) {
        Bake(cell);
        // pixels_ has just changed; a holder of a copy can tell by comparing versions.
        ++version_;
    }
    const glm::vec2 texels(cell.glyph1 - cell.glyph0);
    // Converts the margin from texels to the quad's own units. A glyph 40 texels wide drawn 10
    // units wide with a margin of 7 grows by 7 * 10 / 40 = 1.75 on each side.
    const glm::vec2 grow = glm::vec2(cell.margin) * (glyph.p1 - glyph.p0) / texels;
    const glm::vec2 size(width_, height_);
    const glm::vec2 lo = glm::vec2(cell.at) / size;
    const glm::vec2 hi = glm::vec2(cell.at + cell.glyph1 - cell.glyph0 + cell.margin * 2) / size;
    GlyphQuad q;
    q.p0 = glyph.p0 - grow;
    q.p1 = glyph.p1 + grow;
    // Keep the glyph's orientation: its uv0 sits at p0, the bottom-left, rows running down.
    q.uv0 = {glyph.uv0.x <= glyph.uv1.x ? lo.x : hi.x, glyph.uv0.y >= glyph.uv1.y ? hi.y : lo.y};
    q.uv1 = {glyph.uv0.x <= glyph.uv1.x ? hi.x : lo.x, glyph.uv0.y >= glyph.uv1.y ? lo.y : hi.y};
    return q;
}

}  // namespace frontend
