#pragma once
// Pictures painted by code from simple 2D shapes with antialiased edges, and the sprite ids they
// are registered under. Shapes are signed distances in pixels (negative inside), y down from the
// top-left.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/sprite.h"

namespace engine {

using Distance = std::function<float(glm::vec2)>;

// Signed distance shapes; combine with std::min (union) and std::max (intersection).
float SdCircle(glm::vec2 p, glm::vec2 centre, float radius);
float SdRoundedBox(glm::vec2 p, glm::vec2 min, glm::vec2 max, float radius);
float SdCapsule(glm::vec2 p, glm::vec2 a, glm::vec2 b, float radius);
float SdPolygon(glm::vec2 p, const std::vector<glm::vec2>& points);

// A colour from 0xRRGGBB.
glm::vec4 Rgb(uint32_t hex, float alpha = 1.0f);
// Lighter at the top, darker at the bottom, for a little volume: top at y0, bottom at y1.
std::function<glm::vec4(glm::vec2)> VerticalShade(glm::vec4 top, glm::vec4 bottom, float y0, float y1);

class SpritePainter {
  public:
    SpritePainter(int width, int height);

    // Paints the shape in the colour over what is there; edges get partial coverage.
    void Fill(const Distance& shape, glm::vec4 colour);
    // Same, with the colour chosen per pixel (gradients, shading).
    void Fill(const Distance& shape, const std::function<glm::vec4(glm::vec2)>& colour);
    // The shape with an outline of `width` pixels around it.
    void FillOutlined(const Distance& shape, glm::vec4 colour, glm::vec4 outline, float width);
    void FillOutlined(const Distance& shape, const std::function<glm::vec4(glm::vec2)>& colour,
                      glm::vec4 outline, float width);

    // Hands the pixels over as a sprite; the painter is empty afterwards.
    std::shared_ptr<Sprite> Finish(std::string id, glm::vec4 border = glm::vec4(0.0f));

  private:
    int width_;
    int height_;
    std::vector<glm::vec4> pixels_;
};

// Paints the picture of one sprite id.
using SpriteMaker = std::function<std::shared_ptr<Sprite>()>;

// Registers the picture behind a sprite id; an id taken already throws std::logic_error.
void RegisterSprite(std::string id, SpriteMaker make);
// Registers pictures at static initialisation: `const engine::SpriteRecipes k({{"ui:coin", Coin}});`
struct SpriteRecipes {
    SpriteRecipes(std::initializer_list<std::pair<std::string, SpriteMaker>> recipes);
};

// The picture registered under an id such as "ui:panel", named by that id; nullptr for an id
// nobody registered.
std::shared_ptr<Sprite> MakeSprite(const std::string& id);
// Every registered id, sorted.
std::vector<std::string> SpriteIds();

}  // namespace engine
