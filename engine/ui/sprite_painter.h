#pragma once
// The interface's pictures, painted by code from simple 2D shapes with antialiased edges.
// Shapes are signed distances in pixels (negative inside), y down from the top-left.
#include <functional>
#include <memory>
#include <string>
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

// The picture of an id such as "ui:coin" (see SpriteIds); nullptr for any other id.
std::shared_ptr<Sprite> MakeSprite(const std::string& id);
// Every id MakeSprite knows.
std::vector<std::string> SpriteIds();

}  // namespace engine
