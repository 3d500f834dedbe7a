#pragma once
// Material asset: colour with alpha, transparency, an optional texture and emission.
#include <memory>
#include <optional>
#include <string>

#include <glm/glm.hpp>

namespace engine {

class Texture;

class Material {
  public:
    std::string name;
    glm::vec4 color{1.0f};
    // Drawn blended, after the opaque pass; set it for any alpha below 1 to show.
    bool transparent = false;
    // Lighting off: drawn in its plain colour (trails, effects).
    bool unlit = false;
    // Texture asset id, empty for none; the texture's colours multiply `color`.
    std::string texture;
    // The picture behind `texture`, painted over the surface by its world position.
    std::shared_ptr<const Texture> image;
    // Light the surface gives off by itself, added after lighting; zero for none.
    glm::vec3 emission{0.0f};
    // Height of the gentle waves an open surface moves in over time (water); 0 keeps it still.
    float waves = 0.0f;

    // An opaque material of one colour, transparent when alpha < 1.
    static Material FromColor(const glm::vec4& color, std::string name = {});
};

// "#rrggbb" or "#rrggbbaa" (also without the '#'); nothing for any other text.
std::optional<glm::vec4> ParseHexColor(const std::string& text);

// Material asset ids: "color:#rrggbb", "color:#rrggbbaa", "unlit:#rrggbb[aa]", "water:#rrggbb[aa]"
// (a transparent surface with waves) and the named materials listed in material.cpp ("default",
// "white", "stone", "water", ...); grass, stone, sand, wood and roof carry the texture of their name.
std::shared_ptr<Material> MakeMaterial(const std::string& id);

}  // namespace engine
