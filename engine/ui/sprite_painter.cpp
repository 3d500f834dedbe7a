#include "engine/ui/sprite_painter.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/content/assets.h"

namespace engine {

float SdCircle(glm::vec2 p, glm::vec2 centre, float radius) {
    return glm::length(p - centre) - radius;
}

float SdRoundedBox(glm::vec2 p, glm::vec2 min, glm::vec2 max, float radius) {
    const glm::vec2 centre = (min + max) * 0.5f;
    const glm::vec2 half = (max - min) * 0.5f;
    radius = std::min(radius, std::min(half.x, half.y));
    const glm::vec2 q = glm::abs(p - centre) - half + radius;
    return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

float SdCapsule(glm::vec2 p, glm::vec2 a, glm::vec2 b, float radius) {
    const glm::vec2 pa = p - a, ba = b - a;
    const float len2 = glm::dot(ba, ba);
    const float h = len2 > 0.0f ? std::clamp(glm::dot(pa, ba) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(pa - ba * h) - radius;
}

float SdPolygon(glm::vec2 p, const std::vector<glm::vec2>& v) {
    if (v.size() < 3) return 1e9f;
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const glm::vec2 e = v[j] - v[i], w = p - v[i];
        const glm::vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        // Crossing count (even-odd) decides inside.
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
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
            const glm::vec2 p(x + 0.5f, y + 0.5f);
            // One pixel of ramp across the edge is the antialiasing.
            const float coverage = std::clamp(0.5f - shape(p), 0.0f, 1.0f);
            if (coverage <= 0.0f) continue;
            const glm::vec4 src = colour(p);
            const float sa = src.a * coverage;
            glm::vec4& dst = pixels_[static_cast<size_t>(y) * width_ + x];
            const float outA = sa + dst.a * (1.0f - sa);
            if (outA <= 0.0f) continue;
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
    for (size_t i = 0; i < pixels_.size(); ++i)
        for (int c = 0; c < 4; ++c)
            sprite->pixels[i * 4 + c] =
                static_cast<uint8_t>(std::lround(std::clamp(pixels_[i][c], 0.0f, 1.0f) * 255.0f));
    pixels_.assign(pixels_.size(), glm::vec4(0.0f));
    return sprite;
}

namespace {

glm::vec4 Rgb(uint32_t hex, float alpha = 1.0f) {
    return {((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f, (hex & 0xff) / 255.0f, alpha};
}

// Lighter at the top, darker at the bottom, for a little volume.
std::function<glm::vec4(glm::vec2)> VerticalShade(glm::vec4 top, glm::vec4 bottom, float y0, float y1) {
    return [=](glm::vec2 p) { return glm::mix(top, bottom, std::clamp((p.y - y0) / (y1 - y0), 0.0f, 1.0f)); };
}

std::shared_ptr<Sprite> White() {
    SpritePainter p(4, 4);
    p.Fill([](glm::vec2) { return -10.0f; }, glm::vec4(1.0f));
    return p.Finish("ui:white", glm::vec4(1.0f));
}

std::shared_ptr<Sprite> Coin() {
    SpritePainter p(64, 64);
    const glm::vec2 c(32, 32);
    p.Fill([c](glm::vec2 q) { return SdCircle(q, c, 30); }, Rgb(0xa86f0c));  // rim
    p.Fill([c](glm::vec2 q) { return SdCircle(q, c, 25); },
           VerticalShade(Rgb(0xffe37a), Rgb(0xf0a818), 8, 56));
    p.Fill([c](glm::vec2 q) { return std::abs(SdCircle(q, c, 19)) - 1.5f; }, Rgb(0xc98a12));  // embossed ring
    p.Fill([](glm::vec2 q) { return SdCapsule(q, {22, 18}, {28, 14}, 3); }, Rgb(0xffffff, 0.7f));  // shine
    return p.Finish("ui:coin");
}

std::shared_ptr<Sprite> Lock() {
    SpritePainter p(64, 64);
    const glm::vec4 dark = Rgb(0x2b2b33);
    // Shackle: a thick ring whose lower half the body hides.
    p.Fill(
        [](glm::vec2 q) {
            return std::max(std::abs(SdCircle(q, {32, 26}, 13)) - 4.0f, q.y - 30.0f);
        },
        Rgb(0xb8bcc6));
    p.Fill([](glm::vec2 q) { return SdRoundedBox(q, {19, 24}, {23, 34}, 1); }, Rgb(0xb8bcc6));
    p.Fill([](glm::vec2 q) { return SdRoundedBox(q, {41, 24}, {45, 34}, 1); }, Rgb(0xb8bcc6));
    p.FillOutlined(
        [](glm::vec2 q) {
            return SdRoundedBox(q, {12, 30}, {52, 60}, 6);
        },
        Rgb(0xf2b41c), Rgb(0x9a6a06), 2.0f);
    p.Fill(
        [](glm::vec2 q) {
            return std::min(SdCircle(q, {32, 41}, 4.5f), SdCapsule(q, {32, 42}, {32, 51}, 2));
        },
        dark);
    return p.Finish("ui:lock");
}

std::shared_ptr<Sprite> WeaponArrow() {
    SpritePainter p(128, 128);
    const glm::vec2 tail(22, 106), tip(104, 24);
    const glm::vec2 dir = glm::normalize(tip - tail), side(-dir.y, dir.x);
    p.Fill([&](glm::vec2 q) { return SdCapsule(q, tail, tip - dir * 14.0f, 3.5f); }, Rgb(0x8a5a2b));
    const std::vector<glm::vec2> head = {tip, tip - dir * 22.0f + side * 11.0f, tip - dir * 16.0f,
                                         tip - dir * 22.0f - side * 11.0f};
    p.FillOutlined([&](glm::vec2 q) { return SdPolygon(q, head); }, Rgb(0xd9dde3), Rgb(0x55595f), 1.5f);
    for (float s : {1.0f, -1.0f}) {
        const std::vector<glm::vec2> fin = {tail + dir * 4.0f, tail + dir * 24.0f,
                                            tail + dir * 14.0f + side * s * 12.0f, tail + side * s * 12.0f};
        p.Fill([&](glm::vec2 q) { return SdPolygon(q, fin); }, Rgb(0xd6332b));
    }
    return p.Finish("ui:weapon_arrow");
}

std::shared_ptr<Sprite> WeaponSword() {
    SpritePainter p(128, 128);
    const glm::vec2 hilt(38, 90), tip(108, 20);
    const glm::vec2 dir = glm::normalize(tip - hilt), side(-dir.y, dir.x);
    const std::vector<glm::vec2> blade = {hilt + side * 7.0f, tip - dir * 14.0f + side * 7.0f, tip,
                                          tip - dir * 14.0f - side * 7.0f, hilt - side * 7.0f};
    p.FillOutlined([&](glm::vec2 q) { return SdPolygon(q, blade); },
                   VerticalShade(Rgb(0xf4f6fa), Rgb(0xa9b0ba), 20, 90), Rgb(0x4a4f57), 1.5f);
    p.Fill([&](glm::vec2 q) { return SdCapsule(q, hilt + dir * 4.0f, tip - dir * 16.0f, 1.2f); },
           Rgb(0x8d949e));
    p.FillOutlined([&](glm::vec2 q) { return SdCapsule(q, hilt + side * 18.0f, hilt - side * 18.0f, 4.5f); },
                   Rgb(0xe2a722), Rgb(0x7a5408), 1.5f);
    p.Fill([&](glm::vec2 q) { return SdCapsule(q, hilt, hilt - dir * 20.0f, 4.0f); }, Rgb(0x6b3f1d));
    p.FillOutlined([&](glm::vec2 q) { return SdCircle(q, hilt - dir * 25.0f, 6.0f); }, Rgb(0xe2a722),
                   Rgb(0x7a5408), 1.5f);
    return p.Finish("ui:weapon_sword");
}

std::shared_ptr<Sprite> WeaponNuke() {
    SpritePainter p(128, 128);
    // Tail fins above, nose down: it falls from the sky.
    const std::vector<glm::vec2> fins = {{40, 8}, {88, 8}, {76, 40}, {52, 40}};
    p.FillOutlined([&](glm::vec2 q) { return SdPolygon(q, fins); }, Rgb(0x59663a), Rgb(0x2a3119), 2.0f);
    p.FillOutlined(
        [](glm::vec2 q) {
            return SdCapsule(q, {64, 44}, {64, 88}, 28);
        },
        VerticalShade(Rgb(0x8d9a5b), Rgb(0x4e5a2c), 16, 118), Rgb(0x2a3119), 2.0f);
    const glm::vec2 c(64, 72);
    p.Fill([c](glm::vec2 q) { return SdCircle(q, c, 17); }, Rgb(0xf5d020));
    for (int i = 0; i < 3; ++i) {
        const float a = glm::radians(-90.0f + 120.0f * i);
        const float h = glm::radians(30.0f);
        const std::vector<glm::vec2> blade = {c + 4.0f * glm::vec2(std::cos(a - h), std::sin(a - h)),
                                              c + 15.0f * glm::vec2(std::cos(a - h), std::sin(a - h)),
                                              c + 15.0f * glm::vec2(std::cos(a + h), std::sin(a + h)),
                                              c + 4.0f * glm::vec2(std::cos(a + h), std::sin(a + h))};
        p.Fill([&](glm::vec2 q) { return SdPolygon(q, blade); }, Rgb(0x1d1d1d));
    }
    p.Fill([c](glm::vec2 q) { return SdCircle(q, c, 2.5f); }, Rgb(0x1d1d1d));
    return p.Finish("ui:weapon_nuke");
}

std::shared_ptr<Sprite> WeaponGrenade() {
    SpritePainter p(128, 128);
    const glm::vec2 c(60, 78);
    p.FillOutlined(
        [](glm::vec2 q) {
            return SdRoundedBox(q, {48, 26}, {72, 44}, 3);
        },
        Rgb(0x9aa0a8), Rgb(0x3c4046), 2.0f);
    p.Fill([](glm::vec2 q) { return std::abs(SdCircle(q, {84, 30}, 9)) - 2.0f; }, Rgb(0xc9ced6));  // pin ring
    p.FillOutlined(
        [](glm::vec2 q) {
            return SdCapsule(q, {70, 32}, {94, 70}, 4);
        },
        Rgb(0x9aa0a8), Rgb(0x3c4046),
        1.5f);  // lever
    p.FillOutlined([c](glm::vec2 q) { return SdCircle(q, c, 36); },
                   VerticalShade(Rgb(0x6f8a3c), Rgb(0x3b4d1c), 42, 114), Rgb(0x1f290e), 2.0f);
    for (float y : {64.0f, 80.0f, 96.0f})
        p.Fill(
            [&](glm::vec2 q) {
                return std::max(SdCapsule(q, {20, y}, {100, y}, 1.5f), SdCircle(q, c, 33));
            },
            Rgb(0x2e3c15));
    for (float x : {46.0f, 60.0f, 74.0f})
        p.Fill(
            [&](glm::vec2 q) {
                return std::max(SdCapsule(q, {x, 40}, {x, 116}, 1.5f), SdCircle(q, c, 33));
            },
            Rgb(0x2e3c15));
    p.Fill([](glm::vec2 q) { return SdCapsule(q, {44, 58}, {50, 52}, 4); }, Rgb(0xffffff, 0.35f));
    return p.Finish("ui:weapon_grenade");
}

// A rounded bar; sliced so it stretches to any length.
std::shared_ptr<Sprite> Bar(const std::string& id, glm::vec4 fill, glm::vec4 edge) {
    SpritePainter p(64, 32);
    p.FillOutlined(
        [](glm::vec2 q) {
            return SdRoundedBox(q, {3, 3}, {61, 29}, 11);
        },
        fill, edge, edge.a > 0 ? 2.0f : 0.0f);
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
    return p.Finish("ui:button", glm::vec4(20.0f));
}

std::shared_ptr<Sprite> Circle() {
    SpritePainter p(64, 64);
    p.Fill([](glm::vec2 q) { return SdCircle(q, {32, 32}, 31); }, glm::vec4(1.0f));
    return p.Finish("ui:circle");
}

std::shared_ptr<Sprite> Swipe() {
    SpritePainter p(128, 128);
    const glm::vec4 white(1.0f), outline = Rgb(0x222222, 0.85f);
    // Two-headed arrow above the hand: swipe either way.
    auto arrow = [](glm::vec2 q) {
        const std::vector<glm::vec2> left = {{8, 24}, {26, 10}, {26, 38}};
        const std::vector<glm::vec2> right = {{120, 24}, {102, 10}, {102, 38}};
        return std::min({SdCapsule(q, {24, 24}, {104, 24}, 4), SdPolygon(q, left), SdPolygon(q, right)});
    };
    p.FillOutlined(arrow, white, outline, 2.5f);
    auto hand = [](glm::vec2 q) {
        return std::min({SdRoundedBox(q, {48, 78}, {92, 122}, 12),  // palm
                         SdCapsule(q, {58, 50}, {58, 86}, 7),       // pointing finger
                         SdCapsule(q, {70, 74}, {70, 88}, 6.5f), SdCapsule(q, {81, 76}, {81, 90}, 6),
                         SdCapsule(q, {91, 80}, {90, 94}, 5.5f),
                         SdCapsule(q, {48, 100}, {38, 86}, 6)});  // thumb
    };
    p.FillOutlined(hand, white, outline, 2.5f);
    return p.Finish("ui:swipe");
}

std::shared_ptr<Sprite> Crosshair() {
    SpritePainter p(64, 64);
    const glm::vec2 c(32, 32);
    auto shape = [c](glm::vec2 q) {
        return std::min({std::abs(SdCircle(q, c, 18)) - 1.75f, SdCapsule(q, {32, 3}, {32, 11}, 1.75f),
                         SdCapsule(q, {32, 53}, {32, 61}, 1.75f), SdCapsule(q, {3, 32}, {11, 32}, 1.75f),
                         SdCapsule(q, {53, 32}, {61, 32}, 1.75f), SdCircle(q, c, 2.5f)});
    };
    p.FillOutlined(shape, glm::vec4(1.0f), Rgb(0x000000, 0.5f), 1.0f);
    return p.Finish("ui:crosshair");
}

using Maker = std::shared_ptr<Sprite> (*)();
const std::map<std::string, Maker>& Makers() {
    static const std::map<std::string, Maker> makers = {
        {"ui:white", White},
        {"ui:coin", Coin},
        {"ui:lock", Lock},
        {"ui:weapon_arrow", WeaponArrow},
        {"ui:weapon_sword", WeaponSword},
        {"ui:weapon_nuke", WeaponNuke},
        {"ui:weapon_grenade", WeaponGrenade},
        {"ui:bar_base", [] { return Bar("ui:bar_base", Rgb(0x26262e, 0.85f), Rgb(0x000000, 0.9f)); }},
        {"ui:bar_fill", [] { return Bar("ui:bar_fill", glm::vec4(1.0f), glm::vec4(0.0f)); }},
        {"ui:panel", Panel},
        {"ui:button", ButtonBase},
        {"ui:circle", Circle},
        {"ui:swipe", Swipe},
        {"ui:crosshair", Crosshair},
    };
    return makers;
}

const AssetProvider<Sprite> kSprites([](const std::string& id) { return MakeSprite(id); });

}  // namespace

std::shared_ptr<Sprite> MakeSprite(const std::string& id) {
    auto it = Makers().find(id);
    return it == Makers().end() ? nullptr : it->second();
}

std::vector<std::string> SpriteIds() {
    std::vector<std::string> ids;
    for (const auto& [id, make] : Makers()) ids.push_back(id);
    return ids;
}

}  // namespace engine
