#pragma once
// The triangles that draw an image in its rect: whole, 9-sliced, or the filled part only.
// Positions are in the element's own space (multiply by UiPlacement::toScreen for pixels);
// texture coordinates run right and down, as the sprite's rows are stored.
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/rect_transform.h"

namespace engine {

class Image;

struct ImageVertex {
    glm::vec2 position{0.0f};
    glm::vec2 uv{0.0f};
};

// Three vertices per triangle; empty when nothing shows (fill amount 0, an empty rect).
std::vector<ImageVertex> ImageTriangles(const Image& image, const UiRect& rect);

// The part of the rect the sprite covers: the rect, or the centred fit when the aspect is kept.
UiRect ImageDrawRect(const Image& image, const UiRect& rect);

}  // namespace engine
