/*
 * Builds materials from their text ids. MakeMaterial tries the colour prefixes first and then the
 * named palette; both routes go through FromHex, which parses the colour and gives nullptr when it
 * can't. Palette rows with a texture also get its image. The provider at the end registers
 * MakeMaterial as the source of Material assets.
 */
#include "engine/media/material.h"

#include <array>
#include <utility>

#include "engine/content/assets.h"
#include "engine/media/texture.h"

namespace engine {

Material Material::FromColor(const glm::vec4& color, std::string name) {
    Material m;
    m.name = std::move(name);
    m.color = color;
    // Taken from alpha once, here; changing the colour's alpha later doesn't update the flag.
    m.transparent = color.a < 1.0f;
    return m;
}

std::optional<glm::vec4> ParseHexColor(const std::string& text) {
    std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    // Starting from ones leaves alpha opaque when only six digits are given.
    glm::vec4 c(1.0f);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (size_t k = i; k < i + 2; ++k) {
            const char ch = hex[k];
            int digit;
            if (ch >= '0' && ch <= '9')
                digit = ch - '0';
            else if (ch >= 'a' && ch <= 'f')
                digit = ch - 'a' + 10;
            else if (ch >= 'A' && ch <= 'F')
                digit = ch - 'A' + 10;
            else
                return std::nullopt;
            // Two hex digits make one channel: "b3" gives 11 * 16 + 3 = 179, and 179 / 255 is
            // about 0.70.
            value = value * 16 + digit;
        }
        c[static_cast<int>(i / 2)] = static_cast<float>(value) / 255.0f;
    }
    return c;
}

namespace {

// One palette row. Its hex must be text that ParseHexColor accepts, because MakeMaterial writes to
// a textured row's material without checking for nullptr.
struct Named {
    const char* id;
    const char* hex;
    bool unlit;
    const char* texture = nullptr;
};

// The palette of the low-poly scenery and figures.
constexpr std::array<Named, 22> kNamed{{
    {"default", "#c8c8c8", false},
    {"white", "#ffffff", false},
    {"black", "#1a1a1a", false},
    {"grey", "#808080", false},
    {"red", "#d03030", false},
    {"green", "#3fa34d", false},
    {"blue", "#3a6fd0", false},
    {"yellow", "#f0c838", false},
    {"orange", "#e8812c", false},
    {"brown", "#7a5232", false},
    {"wood", "#9a6b3f", false, "tex:wood"},
    {"stone", "#9c978e", false, "tex:stone"},
    {"roof", "#a8442e", false, "tex:roof"},
    {"grass", "#6bae4a", false, "tex:grass"},
    {"sand", "#d8c48a", false, "tex:sand"},
    {"skin", "#e0a98a", false},
    {"metal", "#b4b9c0", false},
    {"gold", "#f2c230", false},
    {"dead", "#4a4a4a", false},
    {"water", "#3d8fd6b3", false},
    {"trail", "#ffffffcc", true},
    {"shadow", "#00000066", true},
}};

// The height of the waves of the water materials.
constexpr float kWaterWaves = 0.08f;

// The whole id, prefix included, becomes the material's name. Waves above 0 mark it as water.
std::shared_ptr<Material> FromHex(const std::string& hex, bool unlit, const std::string& id,
                                  float waves = 0.0f) {
    std::optional<glm::vec4> c = ParseHexColor(hex);
    if (!c) return nullptr;
    auto m = std::make_shared<Material>(Material::FromColor(*c, id));
    m->unlit = unlit;
    m->waves = waves;
    // Water is seen through whatever its alpha.
    if (waves > 0.0f) m->transparent = true;
    return m;
}

}  // namespace

std::shared_ptr<Material> MakeMaterial(const std::string& id) {
    static const std::string kColor = "color:", kUnlit = "unlit:", kWater = "water:";
    // rfind from position 0 tests only the start of the id. Once a prefix matches, a bad colour
    // gives nullptr and the palette isn't tried.
    if (id.rfind(kColor, 0) == 0) return FromHex(id.substr(kColor.size()), false, id);
    if (id.rfind(kUnlit, 0) == 0) return FromHex(id.substr(kUnlit.size()), true, id);
    if (id.rfind(kWater, 0) == 0) return FromHex(id.substr(kWater.size()), false, id, kWaterWaves);
    for (const Named& n : kNamed) {
        if (id != n.id) continue;
        // The palette's water is the one named row with waves, matching what the "water:" prefix
        // produces.
        std::shared_ptr<Material> m = FromHex(n.hex, n.unlit, id, id == "water" ? kWaterWaves : 0.0f);
        if (n.texture) {
            m->texture = n.texture;
            // The id is kept beside the image, so the material still tells which texture it was
            // made with.
            m->image = MakeTexture(n.texture);
        }
        return m;
    }
    return nullptr;
}

namespace {
const AssetProvider<Material> kMaterials(MakeMaterial);
}  // namespace

}  // namespace engine
