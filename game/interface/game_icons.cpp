// The game's icons: the coin, the lock on weapons not bought yet, the four weapons (and their
// smaller loadout-bar pictures), the swipe hint, the aim's crosshair, the shop's button and slot
// bases and its tutorial hand, registered under the "ui:" ids the interface content uses.
#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/sprite_painter.h"

namespace game {
namespace {
using engine::Rgb;
using engine::SdCapsule;
using engine::SdCircle;
using engine::SdPolygon;
using engine::SdRoundedBox;
using engine::Sprite;
using engine::SpritePainter;
using engine::VerticalShade;

// Later fills cover earlier ones, so the order runs from back to front. The face has radius 25 on
// a disc of radius 30, which leaves a rim 5 pixels wide.
std::shared_ptr<Sprite> Coin() {
    SpritePainter p(64, 64);
    const glm::vec2 c(32, 32);
    p.Fill([c](glm::vec2 q) { return SdCircle(q, c, 30); }, Rgb(0xa86f0c));  // rim
    p.Fill([c](glm::vec2 q) { return SdCircle(q, c, 25); },
           VerticalShade(Rgb(0xffe37a), Rgb(0xf0a818), 8, 56));
    // A shape here is a signed distance, negative inside. Taking abs(d) - 1.5 turns the circle of
    // radius 19 into a band from 17.5 to 20.5; the same trick makes the other rings below.
    p.Fill([c](glm::vec2 q) { return std::abs(SdCircle(q, c, 19)) - 1.5f; }, Rgb(0xc98a12));  // embossed ring
    p.Fill([](glm::vec2 q) { return SdCapsule(q, {22, 18}, {28, 14}, 3); }, Rgb(0xffffff, 0.7f));  // shine
    return p.Finish("ui:coin");
}

// A shape laid out for a picture `s` times smaller: the same picture painted `s` times larger.
engine::Distance Scaled(engine::Distance shape, float s) {
    // The point is divided by s to look it up in the small layout, and the distance is multiplied
    // by s to be in painted pixels again. With s = 2, pixel (64, 52) reads the layout at (32, 26),
    // and a distance of 3 there comes back as 6. Without the second step, distances would come out
    // s times too short for the larger picture.
    return [shape = std::move(shape), s](glm::vec2 q) { return s * shape(q / s); };
}

// Laid out on 64 pixels; `size` paints it larger (the shop's lock) without blurring it.
std::shared_ptr<Sprite> Lock(const char* id, int size) {
    const float s = static_cast<float>(size) / 64.0f;
    SpritePainter p(size, size);
    const glm::vec4 dark = Rgb(0x2b2b33);
    // Shackle: a thick ring whose lower half the body hides.
    p.Fill(Scaled(
               [](glm::vec2 q) {
                   // The ring spans radii 9 to 17. max() keeps only what is inside both shapes, so
                   // q.y - 30 cuts the ring off below y = 30, where the body starts.
                   return std::max(std::abs(SdCircle(q, {32, 26}, 13)) - 4.0f, q.y - 30.0f);
               },
               s),
           Rgb(0xb8bcc6));
    // The two legs continue the shackle down to y = 34, under the body's top edge at 30, so no gap
    // shows at the join. Their inner sides, x = 23 and x = 41, line up with the ring's inner
    // radius of 9 around x = 32.
    p.Fill(Scaled([](glm::vec2 q) { return SdRoundedBox(q, {19, 24}, {23, 34}, 1); }, s), Rgb(0xb8bcc6));
    p.Fill(Scaled([](glm::vec2 q) { return SdRoundedBox(q, {41, 24}, {45, 34}, 1); }, s), Rgb(0xb8bcc6));
    // Painted after the shackle, to cover its lower ends. The outline width is not part of the
    // scaled shape, so it needs its own factor: 2 pixels at size 64, 4 at size 128.
    p.FillOutlined(Scaled(
                       [](glm::vec2 q) {
                           return SdRoundedBox(q, {12, 30}, {52, 60}, 6);
                       },
                       s),
                   Rgb(0xf2b41c), Rgb(0x9a6a06), 2.0f * s);
    // min() joins shapes, here a round hole and the slot below it, into one keyhole.
    p.Fill(Scaled(
               [](glm::vec2 q) {
                   return std::min(SdCircle(q, {32, 41}, 4.5f), SdCapsule(q, {32, 42}, {32, 51}, 2));
               },
               s),
           dark);
    return p.Finish(id);
}

std::shared_ptr<Sprite> WeaponArrow() {
    SpritePainter p(128, 128);
    const glm::vec2 tail(22, 106), tip(104, 24);
    // The arrow is laid out along dir (tail to tip) and side (across it), both of length 1, so the
    // offsets below are in pixels. Here dir is about (0.71, -0.71), up and to the right because y
    // grows downwards. Moving tail or tip turns the whole picture with them.
    const glm::vec2 dir = glm::normalize(tip - tail), side(-dir.y, dir.x);
    // The shaft stops 14 short of the tip and its round end adds 3.5, so it ends 10.5 from the
    // tip. The head, whose notch is 16 back, is painted over that end.
    p.Fill([&](glm::vec2 q) { return SdCapsule(q, tail, tip - dir * 14.0f, 3.5f); }, Rgb(0x8a5a2b));
    const std::vector<glm::vec2> head = {tip, tip - dir * 22.0f + side * 11.0f, tip - dir * 16.0f,
                                         tip - dir * 22.0f - side * 11.0f};
    p.FillOutlined([&](glm::vec2 q) { return SdPolygon(q, head); }, Rgb(0xd9dde3), Rgb(0x55595f), 1.5f);
    // s mirrors the fin to the other side of the shaft. The shape refers to fin, which lives for
    // one pass of the loop, so this counts on Fill evaluating the shape before it returns.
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
    // The blade is 14 wide and narrows to its point over the last 14 pixels. Its base is cut off
    // square at the hilt, and the guard painted later covers that edge.
    const std::vector<glm::vec2> blade = {hilt + side * 7.0f, tip - dir * 14.0f + side * 7.0f, tip,
                                          tip - dir * 14.0f - side * 7.0f, hilt - side * 7.0f};
    p.FillOutlined([&](glm::vec2 q) { return SdPolygon(q, blade); },
                   VerticalShade(Rgb(0xf4f6fa), Rgb(0xa9b0ba), 20, 90), Rgb(0x4a4f57), 1.5f);
    // The groove ends 16 short of the tip, plus 1.2 of rounding, so it stops just before the blade
    // starts to narrow.
    p.Fill([&](glm::vec2 q) { return SdCapsule(q, hilt + dir * 4.0f, tip - dir * 16.0f, 1.2f); },
           Rgb(0x8d949e));
    p.FillOutlined([&](glm::vec2 q) { return SdCapsule(q, hilt + side * 18.0f, hilt - side * 18.0f, 4.5f); },
                   Rgb(0xe2a722), Rgb(0x7a5408), 1.5f);
    p.Fill([&](glm::vec2 q) { return SdCapsule(q, hilt, hilt - dir * 20.0f, 4.0f); }, Rgb(0x6b3f1d));
    // The pommel's centre is 25 behind the hilt with radius 6, so it reaches back to 19 and covers
    // the end of the grip, which runs to 24 with its rounding.
    p.FillOutlined([&](glm::vec2 q) { return SdCircle(q, hilt - dir * 25.0f, 6.0f); }, Rgb(0xe2a722),
                   Rgb(0x7a5408), 1.5f);
    return p.Finish("ui:weapon_sword");
}

std::shared_ptr<Sprite> WeaponNuke() {
    SpritePainter p(128, 128);
    // Tail fins above, nose down: it falls from the sky.
    const std::vector<glm::vec2> fins = {{40, 8}, {88, 8}, {76, 40}, {52, 40}};
    // Painted before the body, whose round top reaches up to y = 16 and hides the middle and the
    // narrow lower end of the fins.
    p.FillOutlined([&](glm::vec2 q) { return SdPolygon(q, fins); }, Rgb(0x59663a), Rgb(0x2a3119), 2.0f);
    p.FillOutlined(
        [](glm::vec2 q) {
            return SdCapsule(q, {64, 44}, {64, 88}, 28);
        },
        VerticalShade(Rgb(0x8d9a5b), Rgb(0x4e5a2c), 16, 118), Rgb(0x2a3119), 2.0f);
    const glm::vec2 c(64, 72);
    p.Fill([c](glm::vec2 q) { return SdCircle(q, c, 17); }, Rgb(0xf5d020));
    for (int i = 0; i < 3; ++i) {
        // With y growing downwards, -90 degrees points up, so the blades are centred on -90, 30
        // and 150. Each reaches 30 degrees to both sides, which leaves gaps as wide as the blades.
        const float a = glm::radians(-90.0f + 120.0f * i);
        const float h = glm::radians(30.0f);
        const std::vector<glm::vec2> blade = {c + 4.0f * glm::vec2(std::cos(a - h), std::sin(a - h)),
                                              c + 15.0f * glm::vec2(std::cos(a - h), std::sin(a - h)),
                                              c + 15.0f * glm::vec2(std::cos(a + h), std::sin(a + h)),
                                              c + 4.0f * glm::vec2(std::cos(a + h), std::sin(a + h))};
        p.Fill([&](glm::vec2 q) { return SdPolygon(q, blade); }, Rgb(0x1d1d1d));
    }
    // The radius of 2.5 stays clear of the blades, whose inner corners are 4 from the centre, so a
    // thin yellow ring remains between them.
    p.Fill([c](glm::vec2 q) { return SdCircle(q, c, 2.5f); }, Rgb(0x1d1d1d));
    return p.Finish("ui:weapon_nuke");
}

std::shared_ptr<Sprite> WeaponGrenade() {
    SpritePainter p(128, 128);
    const glm::vec2 c(60, 78);
    // The neck, pin ring and lever come before the body, which covers their lower ends. The neck
    // runs to y = 44 while the body starts at 42, and the lever's end lies about 35 from the
    // body's centre, inside its radius of 36.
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
                // The line is drawn longer than needed and max() trims it to a circle of radius
                // 33, so the grooves follow the round body and stop 3 pixels inside its edge.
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

std::shared_ptr<Sprite> Swipe() {
    SpritePainter p(128, 128);
    const glm::vec4 white(1.0f), outline = Rgb(0x222222, 0.85f);
    // Two-headed arrow above the hand: swipe either way.
    auto arrow = [](glm::vec2 q) {
        const std::vector<glm::vec2> left = {{8, 24}, {26, 10}, {26, 38}};
        const std::vector<glm::vec2> right = {{120, 24}, {102, 10}, {102, 38}};
        // Joined into one shape before painting, so the outline runs around the whole arrow and
        // not across the places where the heads meet the bar.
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
        // The ticks mirror each other around the centre (3 to 11 against 53 to 61). With their
        // rounding they reach 12.75 and the ring begins at 12.25, so ring and ticks join into one
        // outlined shape, while the dot stands apart.
        return std::min({std::abs(SdCircle(q, c, 18)) - 1.75f, SdCapsule(q, {32, 3}, {32, 11}, 1.75f),
                         SdCapsule(q, {32, 53}, {32, 61}, 1.75f), SdCapsule(q, {3, 32}, {11, 32}, 1.75f),
                         SdCapsule(q, {53, 32}, {61, 32}, 1.75f), SdCircle(q, c, 2.5f)});
    };
    p.FillOutlined(shape, glm::vec4(1.0f), Rgb(0x000000, 0.5f), 1.0f);
    return p.Finish("ui:crosshair");
}

// The hand of the shop's first-purchase tutorial, its finger pointing straight up.
std::shared_ptr<Sprite> PointingHand() {
    // The fingertip is at about (34, 5), 14 pixels left of the picture's middle. Whatever aims
    // this hand at a target has to allow for that offset.
    SpritePainter p(96, 128);
    auto hand = [](glm::vec2 q) {
        return std::min({SdCapsule(q, {34, 14}, {34, 66}, 9),       // pointing finger
                         SdRoundedBox(q, {24, 58}, {80, 118}, 16),  // palm
                         SdCapsule(q, {49, 62}, {49, 74}, 8.5f), SdCapsule(q, {62, 64}, {62, 76}, 8),
                         SdCapsule(q, {74, 68}, {74, 80}, 7),
                         SdCapsule(q, {26, 90}, {12, 72}, 8.5f)});  // thumb
    };
    p.FillOutlined(hand, VerticalShade(glm::vec4(1.0f), Rgb(0xe9e4dc), 10, 118), Rgb(0x222222, 0.9f), 3.0f);
    // Painted last over the wrist: the palm ends at y = 118, and the cuff covers it from 112 on.
    p.Fill([](glm::vec2 q) { return SdRoundedBox(q, {26, 112}, {78, 126}, 4); }, Rgb(0x3a78d8));  // cuff
    p.Fill(
        [](glm::vec2 q) {
            return SdCapsule(q, {31, 22}, {31, 34}, 2.5f);
        },
        Rgb(0xffffff, 0.8f));  // nail shine
    return p.Finish("ui:hand");
}

// Shop button bases: an owned weapon's is bright, a locked one's dark. Their size is the button's.
std::shared_ptr<Sprite> ShopBase(const char* id, uint32_t top, uint32_t bottom, uint32_t edge) {
    SpritePainter p(150, 180);
    p.Fill(
        [](glm::vec2 q) {
            // The shadow is as wide as the button but reaches 6 pixels lower (178 against 172), so
            // it shows mainly as a strip along the bottom edge.
            return SdRoundedBox(q, {2, 6}, {148, 178}, 18);
        },
        Rgb(0x000000, 0.35f));  // shadow
    p.FillOutlined(
        [](glm::vec2 q) {
            return SdRoundedBox(q, {2, 2}, {148, 172}, 18);
        },
        VerticalShade(Rgb(top), Rgb(bottom), 2, 172), Rgb(edge), 3.0f);
    p.Fill(
        [](glm::vec2 q) {
            return SdRoundedBox(q, {10, 8}, {140, 18}, 5);
        },
        Rgb(0xffffff, 0.18f));  // gloss
    return p.Finish(id);
}

// Loadout slot bases: the active weapon's glows gold.
std::shared_ptr<Sprite> SlotBase(const char* id, bool selected) {
    // Both variants share one picture size, so changing the selection does not move the layout.
    // The selected box is 2 pixels larger on each side, with the glow filling the 4 pixels left
    // around it.
    SpritePainter p(88, 88);
    if (selected) {
        p.Fill(
            [](glm::vec2 q) {
                return SdRoundedBox(q, {0, 0}, {88, 88}, 18);
            },
            Rgb(0xffd34d, 0.45f));  // glow
        p.FillOutlined(
            [](glm::vec2 q) {
                return SdRoundedBox(q, {4, 4}, {84, 84}, 15);
            },
            VerticalShade(Rgb(0x5a4a1c), Rgb(0x3a2f12), 4, 84), Rgb(0xffd34d), 4.0f);
    } else {
        p.FillOutlined(
            [](glm::vec2 q) {
                return SdRoundedBox(q, {6, 6}, {82, 82}, 14);
            },
            VerticalShade(Rgb(0x34343e, 0.9f), Rgb(0x1e1e24, 0.9f), 6, 82), Rgb(0x6a6a78), 2.0f);
    }
    return p.Finish(id);
}

// A weapon's picture at half its size, for the loadout slots: each pixel the average of four.
std::shared_ptr<Sprite> Halved(const std::string& source, std::string id) {
    // The source has to be an id that MakeSprite can make, as the result is used at once. Sizes
    // are halved as whole numbers: a weapon's 128 becomes 64, and an odd size would lose its last
    // row or column.
    const std::shared_ptr<Sprite> big = engine::MakeSprite(source);
    auto small = std::make_shared<Sprite>();
    small->id = std::move(id);
    small->width = big->width / 2;
    small->height = big->height / 2;
    small->pixels.resize(static_cast<size_t>(small->width) * small->height * 4);
    for (int y = 0; y < small->height; ++y)
        for (int x = 0; x < small->width; ++x) {
            // Colours weighted by alpha, so transparent pixels do not darken the edges.
            glm::vec4 sum(0.0f);
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const glm::vec4 c(big->At(2 * x + dx, 2 * y + dy));
                    sum += glm::vec4(glm::vec3(c) * c.a / 255.0f, c.a);
                }
            // Divides by the summed weights to get the plain colour back; four fully transparent
            // pixels would give 0 / 0, so they become black. One opaque pixel with red 200 beside
            // three transparent ones keeps red 200, and its alpha becomes 255 / 4, rounded to 64.
            const glm::vec3 colour = sum.a > 0.0f ? glm::vec3(sum) / (sum.a / 255.0f) : glm::vec3(0.0f);
            const size_t i = (static_cast<size_t>(y) * small->width + x) * 4;
            for (int c = 0; c < 3; ++c)
                small->pixels[i + c] = static_cast<uint8_t>(std::lround(std::clamp(colour[c], 0.0f, 255.0f)));
            small->pixels[i + 3] = static_cast<uint8_t>(std::lround(sum.a / 4.0f));
        }
    return small;
}

// Each id is written twice, here and in the picture's own Finish or Halved call, and the two have
// to stay the same. The "ui:bar_" entries also look up their "ui:weapon_" source by id, so
// renaming a weapon picture means changing its bar entry too.
const engine::SpriteRecipes kGameIcons({
    {"ui:coin", Coin},
    {"ui:lock", [] { return Lock("ui:lock", 64); }},
    {"ui:lock_large", [] { return Lock("ui:lock_large", 128); }},
    {"ui:weapon_arrow", WeaponArrow},
    {"ui:weapon_sword", WeaponSword},
    {"ui:weapon_nuke", WeaponNuke},
    {"ui:weapon_grenade", WeaponGrenade},
    {"ui:swipe", Swipe},
    {"ui:crosshair", Crosshair},
    {"ui:hand", PointingHand},
    {"ui:shop_owned", [] { return ShopBase("ui:shop_owned", 0x4f8fe8, 0x24539e, 0xa9ccff); }},
    {"ui:shop_locked", [] { return ShopBase("ui:shop_locked", 0x50505c, 0x2a2a32, 0x7a7a88); }},
    {"ui:slot", [] { return SlotBase("ui:slot", false); }},
    {"ui:slot_selected", [] { return SlotBase("ui:slot_selected", true); }},
    {"ui:bar_arrow", [] { return Halved("ui:weapon_arrow", "ui:bar_arrow"); }},
    {"ui:bar_sword", [] { return Halved("ui:weapon_sword", "ui:bar_sword"); }},
    {"ui:bar_nuke", [] { return Halved("ui:weapon_nuke", "ui:bar_nuke"); }},
    {"ui:bar_grenade", [] { return Halved("ui:weapon_grenade", "ui:bar_grenade"); }},
});

}  // namespace
}  // namespace game
