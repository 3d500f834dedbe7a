/*
 * Paints sprites on a float canvas and keeps the table from sprite ids to the functions that paint
 * them. A shape is a function giving the signed distance at a point; Fill turns it into coverage
 * and blends a colour over the canvas, and Finish converts the canvas to bytes. The engine's own
 * pictures enter the table during static initialisation. MakeSprite runs the registered function
 * afresh on each call and keeps no result.
 */
#include "engine/ui/sprite_painter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "engine/content/assets.h"

namespace engine {

float SdCircle(glm::vec2 p, glm::vec2 centre, float radius) {
    return glm::length(p - centre) - radius;
}

// Shrinks the box by the radius, measures the distance to that inner box and takes the radius off
// again. For the box from 1 to 63 with radius 16, the point (32, 1) gives q = (-15, 16), so 16 -
// 16 = 0: right on the edge.
float SdRoundedBox(glm::vec2 p, glm::vec2 min, glm::vec2 max, float radius) {
    const glm::vec2 centre = (min + max) * 0.5f;
    const glm::vec2 half = (max - min) * 0.5f;
    // A radius above half the shorter side would turn the inner box inside out.
    radius = std::min(radius, std::min(half.x, half.y));
    const glm::vec2 q = glm::abs(p - centre) - half + radius;
    return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

float SdCapsule(glm::vec2 p, glm::vec2 a, glm::vec2 b, float radius) {
    const glm::vec2 pa = p - a, ba = b - a;
    const float len2 = glm::dot(ba, ba);
    // The place of the nearest point along the segment, 0 at a and 1 at b. When both ends coincide
    // it stays 0, and the shape is a circle around a.
    const float h = len2 > 0.0f ? std::clamp(glm::dot(pa, ba) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(pa - ba * h) - radius;
}

float SdPolygon(glm::vec2 p, const std::vector<glm::vec2>& v) {
    // Too few points enclose no area; the huge distance makes Fill paint nothing.
    if (v.size() < 3) return 1e9f;
    // Kept squared through the loop, so a single root at the end is enough.
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    // j trails i and starts at the last point, which includes the closing edge.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const glm::vec2 e = v[j] - v[i], w = p - v[i];
        const glm::vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        // Crossing count (even-odd) decides inside.
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        // Each edge counts one end's height and not the other's, so a corner level with p is not
        // counted twice and horizontal edges never flip the sign.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

SpritePainter::SpritePainter(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, glm::vec4(0.0f)) {}

void SpritePainter::Fill(const Distance& shape, glm::vec4 colour) {
    Fill(shape, [colour](glm::vec2) { return colour; });
}

void SpritePainter::Fill(const Distance& shape, const std::function<glm::vec4(glm::vec2)>& colour) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            // Samples at pixel centres: a distance of -0.5 or less covers the pixel fully, 0
            // covers half and 0.5 or more nothing.
            const glm::vec2 p(x + 0.5f, y + 0.5f);
            // One pixel of ramp across the edge is the antialiasing.
            const float coverage = std::clamp(0.5f - shape(p), 0.0f, 1.0f);
            if (coverage <= 0.0f) continue;
            const glm::vec4 src = colour(p);
            const float sa = src.a * coverage;
            glm::vec4& dst = pixels_[static_cast<size_t>(y) * width_ + x];
            const float outA = sa + dst.a * (1.0f - sa);
            if (outA <= 0.0f) continue;
            // Colours are stored with straight alpha, so the weighted sum is divided by the new
            // alpha. White at 0.5 over opaque black gives alpha 1 and grey 0.5.
            const glm::vec3 rgb = (glm::vec3(src) * sa + glm::vec3(dst) * dst.a * (1.0f - sa)) / outA;
            dst = glm::vec4(rgb, outA);
        }
}

void SpritePainter::FillOutlined(const Distance& shape, glm::vec4 colour, glm::vec4 outline, float width) {
    FillOutlined(
        shape, [colour](glm::vec2) { return colour; }, outline, width);
}

void SpritePainter::FillOutlined(const Distance& shape, const std::function<glm::vec4(glm::vec2)>& colour,
                                 glm::vec4 outline, float width) {
    // Taking the width off the distance grows the shape outwards. The grown shape is painted whole
    // and first, so a translucent fill lets the outline colour show through.
    if (width > 0.0f) Fill([&shape, width](glm::vec2 p) { return shape(p) - width; }, outline);
    Fill(shape, colour);
}

std::shared_ptr<Sprite> SpritePainter::Finish(std::string id, glm::vec4 border) {
    auto sprite = std::make_shared<Sprite>();
    sprite->id = std::move(id);
    sprite->width = width_;
    sprite->height = height_;
    sprite->border = border;
    sprite->pixels.resize(pixels_.size() * 4);
    // Clamps before scaling so that no channel wraps around in a byte; 0.5 becomes 127.5 and
    // rounds to 128.
    for (size_t i = 0; i < pixels_.size(); ++i)
        for (int c = 0; c < 4; ++c)
            sprite->pixels[i * 4 + c] =
                static_cast<uint8_t>(std::lround(std::clamp(pixels_[i][c], 0.0f, 1.0f) * 255.0f));
    // The size stays, so the same painter can start another picture.
    pixels_.assign(pixels_.size(), glm::vec4(0.0f));
    return sprite;
}

glm::vec4 Rgb(uint32_t hex, float alpha) {
    return {((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f, (hex & 0xff) / 255.0f, alpha};
}

std::function<glm::vec4(glm::vec2)> VerticalShade(glm::vec4 top, glm::vec4 bottom, float y0, float y1) {
    return [=](glm::vec2 p) { return glm::mix(top, bottom, std::clamp((p.y - y0) / (y1 - y0), 0.0f, 1.0f)); };
}

namespace {

// Built on first use, so other source files can register during static initialisation whatever
// order they are initialised in.
std::map<std::string, SpriteMaker>& Makers() {
    static std::map<std::string, SpriteMaker> makers;
    return makers;
}

std::shared_ptr<Sprite> White() {
    SpritePainter p(4, 4);
    // A constant distance deep inside the shape covers every pixel fully.
    p.Fill([](glm::vec2) { return -10.0f; }, glm::vec4(1.0f));
    return p.Finish("ui:white", glm::vec4(1.0f));
}

// A rounded bar; sliced so it stretches to any length.
std::shared_ptr<Sprite> Bar(const std::string& id, glm::vec4 fill, glm::vec4 edge) {
    SpritePainter p(64, 32);
    p.FillOutlined(
        [](glm::vec2 q) {
            return SdRoundedBox(q, {3, 3}, {61, 29}, 11);
        },
        fill, edge, edge.a > 0 ? 2.0f : 0.0f);
    // The rounding ends 3 + 11 = 14 pixels in, so a border of 15 keeps the corners unstretched.
    return p.Finish(id, glm::vec4(15.0f));
}

std::shared_ptr<Sprite> Panel() {
    SpritePainter p(64, 64);
    p.Fill([](glm::vec2 q) { return SdRoundedBox(q, {1, 1}, {63, 63}, 16); }, glm::vec4(1.0f));
    return p.Finish("ui:panel", glm::vec4(20.0f));
}

std::shared_ptr<Sprite> ButtonBase() {
    SpritePainter p(64, 64);
    p.Fill([](glm::vec2 q) { return SdRoundedBox(q, {1, 5}, {63, 63}, 14); }, Rgb(0xb0b0b0));  // lower lip
    p.Fill(
        [](glm::vec2 q) {
            return SdRoundedBox(q, {1, 1}, {63, 58}, 14);
        },
        VerticalShade(glm::vec4(1.0f), Rgb(0xdedede), 0, 58));
    // The upper face starts its bottom curve at y = 58 - 14 = 44, exactly the 20 rows from the
    // bottom that the border keeps unstretched.
    return p.Finish("ui:button", glm::vec4(20.0f));
}

std::shared_ptr<Sprite> Circle() {
    SpritePainter p(64, 64);
    p.Fill([](glm::vec2 q) { return SdCircle(q, {32, 32}, 31); }, glm::vec4(1.0f));
    return p.Finish("ui:circle");
}

// Clear in the middle, full at the edges: a flash over the whole view that leaves its centre readable.
std::shared_ptr<Sprite> Vignette() {
    constexpr int kSize = 64;
    SpritePainter p(kSize, kSize);
    p.Fill([](glm::vec2) { return -10.0f; },
           [](glm::vec2 q) {
               const glm::vec2 d = (q / float(kSize)) * 2.0f - 1.0f;
               // Opacity starts 0.55 from the centre and is full at 1.3, eased by the smoothstep
               // below. The middle of a side, at 1, gets 0.6 and so about 0.65 alpha; the corners,
               // at about 1.41, reach 1.
               const float r = std::clamp((glm::length(d) - 0.55f) / 0.75f, 0.0f, 1.0f);
               return glm::vec4(1.0f, 1.0f, 1.0f, r * r * (3.0f - 2.0f * r));
           });
    return p.Finish("ui:vignette");
}

// The engine's own widget pieces; pictures that mean something in a game belong to its content.
const SpriteRecipes kWidgetSprites({
    {"ui:white", White},
    {"ui:bar_base", [] { return Bar("ui:bar_base", Rgb(0x26262e, 0.85f), Rgb(0x000000, 0.9f)); }},
    {"ui:bar_fill", [] { return Bar("ui:bar_fill", glm::vec4(1.0f), glm::vec4(0.0f)); }},
    {"ui:panel", Panel},
    {"ui:button", ButtonBase},
    {"ui:circle", Circle},
    {"ui:vignette", Vignette},
});

const AssetProvider<Sprite> kSprites([](const std::string& id) { return MakeSprite(id); });

}  // namespace

void RegisterSprite(std::string id, SpriteMaker make) {
    // The first registration stays in place. Thrown from a namespace-scope SpriteRecipes, the
    // exception cannot be caught and ends the program at startup.
    if (!Makers().emplace(id, std::move(make)).second)
        throw std::logic_error("sprite \"" + id + "\" is registered twice");
}

SpriteRecipes::SpriteRecipes(std::initializer_list<std::pair<std::string, SpriteMaker>> recipes) {
    for (const auto& [id, make] : recipes) RegisterSprite(id, make);
}

std::shared_ptr<Sprite> MakeSprite(const std::string& id) {
    auto it = Makers().find(id);
    if (it == Makers().end()) return nullptr;
    std::shared_ptr<Sprite> sprite = it->second();
    // The requested id replaces the one the maker set, so one maker can serve several ids.
    if (sprite) sprite->id = id;
    return sprite;
}

std::vector<std::string> SpriteIds() {
    std::vector<std::string> ids;
    for (const auto& [id, make] : Makers()) ids.push_back(id);
    return ids;
}

}  // namespace engine
