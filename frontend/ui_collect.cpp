/*
 * Walks the engine's interface objects in drawing order and turns their meshes, images and texts
 * into coloured triangles in window pixels. Collect picks the Draw method for each component, and
 * each one appends to out.ui, so the order of calls is the order of painting. A textured triangle
 * carries the address of its sprite, atlas or rim, and out.textures describes the pixels under
 * that same address; a null texture means plain colour. Atlases and rims stay cached in the
 * collector between frames, and the scene points into them, so the collector must outlive the
 * scene's use.
 */
#include "frontend/ui_collect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/core/engine.h"
#include "engine/media/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/image_geometry.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_input.h"
#include "frontend/glyph_atlas.h"
#include "frontend/glyph_rim.h"
#include "frontend/ui_mesh.h"

namespace frontend {

namespace {

glm::vec2 Apply(const glm::mat3& m, glm::vec2 p) {
    return glm::vec2(m * glm::vec3(p, 1.0f));
}

// The bold face of a regular font file, when there is one beside it.
std::string BoldFile(const std::string& file) {
    if (file.find("Bold") != std::string::npos) return file;
    const std::filesystem::path p(file);
    const std::filesystem::path bold =
        p.parent_path() / (p.stem().string() + "-Bold" + p.extension().string());
    return std::filesystem::exists(bold) ? bold.string() : file;
}

// The colour of a sprite that is one colour throughout (the plain white of tints and panels),
// which then draws as that colour alone: a full-screen tint costs no texture fetches.
bool UniformTexel(const engine::Sprite& sprite, glm::vec4& texel) {
    // The caller must have checked that the sprite has at least one pixel and all its bytes, since
    // the first four are read unconditionally. texel is written only when the answer is true.
    const std::vector<uint8_t>& px = sprite.pixels;
    const size_t bytes = static_cast<size_t>(sprite.width) * sprite.height * 4;
    uint32_t first = 0;
    std::memcpy(&first, px.data(), 4);
    for (size_t i = 4; i < bytes; i += 4) {
        uint32_t other = 0;
        std::memcpy(&other, px.data() + i, 4);
        if (other != first) return false;
    }
    texel = glm::vec4(px[0], px[1], px[2], px[3]) / 255.0f;
    return true;
}

}  // namespace

// Defined here because the header only forward-declares GlyphAtlas and GlyphRim, and destroying
// their unique_ptrs needs the full types.
UiCollector::UiCollector() = default;
UiCollector::~UiCollector() = default;

const GlyphAtlas* UiCollector::AtlasFor(const std::string& file, float bakeSize) {
    const auto key = std::make_pair(file, static_cast<int>(bakeSize));
    auto it = atlases_.find(key);
    // A failed load is stored as a null pointer too, so the same file is not tried again on the
    // next frame.
    if (it == atlases_.end()) it = atlases_.emplace(key, GlyphAtlas::Load(file, bakeSize)).first;
    return it->second.get();
}

GlyphRim& UiCollector::RimFor(const GlyphAtlas& atlas, float radius, float stampAlpha) {
    // Rounding to 1/64 pixel and 1/4096 of alpha lets nearly equal floats share an entry: a radius
    // of 3.2 becomes 205, an alpha of 0.5 becomes 2048.
    const auto key = std::make_tuple(&atlas, static_cast<int>(std::lround(radius * 64.0f)),
                                     static_cast<int>(std::lround(stampAlpha * 4096.0f)));
    std::unique_ptr<GlyphRim>& rim = rims_[key];
    if (!rim) rim = std::make_unique<GlyphRim>(atlas, radius, stampAlpha);
    return *rim;
}

void UiCollector::Collect(engine::Engine& engine, glm::ivec2 size, FrameScene& out) {
    // The same order presses are tested in, so what is on top is what takes the press.
    const glm::vec2 screen(size);
    meshesDrawn_.clear();
    for (engine::Object* object : engine::UiDrawOrder(engine))
        for (const auto& c : object->components()) {
            if (auto* mesh = dynamic_cast<const engine::MeshRenderer*>(c.get())) {
                meshesDrawn_.insert(mesh);  // hidden or not, it never belongs to the world
                if (mesh->isActiveAndEnabled()) DrawMesh(*mesh, screen, out);
                continue;
            }
            if (!c->isActiveAndEnabled()) continue;
            if (auto* image = dynamic_cast<const engine::Image*>(c.get())) DrawImage(*image, screen, out);
            if (auto* text = dynamic_cast<const engine::Text*>(c.get())) DrawText(*text, screen, out);
        }
}

void UiCollector::DrawImage(const engine::Image& image, glm::vec2 screen, FrameScene& out) {
    glm::vec4 color = image.DrawColor();
    if (color.w <= 0.0f) return;
    const engine::Sprite* sprite = image.sprite.get();
    const void* texture = nullptr;
    glm::vec4 texel(1.0f);
    // A sprite without size or with too few bytes is not sampled: the triangles keep a null
    // texture and the image's own colour.
    if (sprite && sprite->width > 0 && sprite->height > 0 &&
        sprite->pixels.size() >= static_cast<size_t>(sprite->width) * sprite->height * 4) {
        if (UniformTexel(*sprite, texel)) {
            color *= texel;
            if (color.w <= 0.0f) return;
        } else {
            texture = sprite;
            out.textures[texture] = {sprite->width, sprite->height, 4, &sprite->pixels,
                                     1};  // sprites never change
        }
    }
    const engine::UiPlacement place = engine::PlaceUiObject(image.object(), screen);
    const std::vector<engine::ImageVertex> v = engine::ImageTriangles(image, place.local);
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        const glm::vec2 p[3] = {Apply(place.toScreen, v[i].position),
                                Apply(place.toScreen, v[i + 1].position),
                                Apply(place.toScreen, v[i + 2].position)};
        const glm::vec2 uv[3] = {v[i].uv, v[i + 1].uv, v[i + 2].uv};
        out.ui.AddTriangle(texture, p, uv, color);
    }
}

void UiCollector::DrawMesh(const engine::MeshRenderer& renderer, glm::vec2 screen, FrameScene& out) {
    triangles_.clear();
    UiMeshTriangles(renderer, screen, triangles_);
    const glm::vec2 uv[3] = {glm::vec2(0.0f), glm::vec2(0.0f), glm::vec2(0.0f)};
    for (const UiMeshTriangle& t : triangles_) out.ui.AddTriangle(nullptr, t.corners, uv, t.color);
}

void UiCollector::DrawText(const engine::Text& text, glm::vec2 screen, FrameScene& out) {
    if (text.text.empty() || text.color.w <= 0.0f) return;
    const engine::Font* font = text.font.get();
    const std::string file = font && !font->file.empty() ? font->file : kDefaultFontFile.string();
    const GlyphAtlas* atlas = AtlasFor(text.bold ? BoldFile(file) : file, font ? font->bakeSize : 64.0f);
    if (!atlas) return;
    const engine::UiPlacement place = engine::PlaceUiObject(text.object(), screen);
    TextLayoutOptions o;
    o.fontSize = text.fontSize;
    o.box = place.local.size();
    // The casts carry only numbers over, so HAlign and VAlign must number their values as the
    // engine's alignments do.
    o.horizontal = static_cast<HAlign>(engine::HorizontalOf(text.alignment));
    o.vertical = static_cast<VAlign>(engine::VerticalOf(text.alignment));
    o.wrap = text.wrap;
    const std::vector<GlyphQuad> quads = LayoutText(*atlas, text.text, o);
    if (quads.empty()) return;
    out.textures[atlas] = {atlas->width(), atlas->height(), 1, &atlas->pixels(), 1};
    auto addQuad = [&](const void* texture, const GlyphQuad& q, glm::vec2 offset, glm::vec4 color) {
        // Quads are laid out from the box's minimum corner. The offset is added before toScreen,
        // so a rim turns and scales with its text.
        const glm::vec2 a = place.local.min + q.p0 + offset, b = place.local.min + q.p1 + offset;
        const glm::vec2 corners[4] = {Apply(place.toScreen, a), Apply(place.toScreen, {b.x, a.y}),
                                      Apply(place.toScreen, b), Apply(place.toScreen, {a.x, b.y})};
        const glm::vec2 uvs[4] = {q.uv0, {q.uv1.x, q.uv0.y}, q.uv1, {q.uv0.x, q.uv1.y}};
        out.ui.AddQuad(texture, corners, uvs, color);
    };
    auto addGlyphs = [&](glm::vec2 offset, glm::vec4 color) {
        for (const GlyphQuad& q : quads) addQuad(atlas, q, offset, color);
    };
    // The rim: the letters stamped around their place in the outline colour, under the letters.
    const float rim = text.outlineWidth * text.fontSize;
    if (rim > 0.0f && text.outlineColor.a > 0.0f && text.color.a > 0.0f) {
        // Alpha of each stamp so that where several overlap the rim reaches the outline's alpha.
        const float stampAlpha = 1.0f - std::pow(1.0f - std::min(text.outlineColor.a, 0.999f), 0.35f);
        // The outline width is a share of the font size, here taken in atlas pixels: 0.05 with a
        // bake height of 64 gives 3.2.
        const float radius = text.outlineWidth * atlas->bakeHeight();
        if (radius <= GlyphRim::kMaxRadius) {
            // Baked: one quad a letter; a fading text fades its rim with it.
            GlyphRim& baked = RimFor(*atlas, radius, stampAlpha);
            // The outline's alpha is already in the baked rim through stampAlpha, so only the
            // text's alpha is applied here; that way a fade reuses one rim instead of baking one
            // per step.
            const glm::vec4 color(glm::vec3(text.outlineColor), text.color.a);
            for (const GlyphQuad& q : quads) addQuad(&baked, baked.Around(q), glm::vec2(0.0f), color);
            // Listed after the Around calls, so the size and version are those that hold once
            // every letter has been asked for.
            out.textures[&baked] = {baked.width(), baked.height(), 1, &baked.pixels(), baked.version()};
        } else {
            // Overlapping stamps add up: n of alpha s cover 1 - (1 - s)^n. For a wanted alpha of
            // 0.8 each stamp gets about 0.43, and three together give about 0.82. The cap of 0.999
            // keeps a single stamp below full opacity. The text's alpha is folded in here because
            // nothing later applies it.
            const glm::vec4 stamp(
                glm::vec3(text.outlineColor),
                1.0f - std::pow(1.0f - std::min(text.outlineColor.a * text.color.a, 0.999f), 0.35f));
            for (int i = 0; i < GlyphRim::kStamps; ++i) {
                const float angle = 6.2831853f * static_cast<float>(i) / GlyphRim::kStamps;
                addGlyphs(glm::vec2(std::cos(angle), std::sin(angle)) * rim, stamp);
            }
        }
    }
    addGlyphs(glm::vec2(0.0f), text.color);
}

bool PressUiAt(engine::Engine& engine, glm::ivec2 screen, glm::vec2 pixel) {
    // TapAt takes the pixel before the screen size, the reverse of this signature; both go in as
    // glm::vec2, so the compiler would not catch a swap.
    return engine::TapAt(engine, pixel, glm::vec2(screen));
}

}  // namespace frontend
