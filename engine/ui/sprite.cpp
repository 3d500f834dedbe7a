/*
 * Reads single sprite pixels, giving transparent black wherever no pixel is stored.
 */
#include "engine/ui/sprite.h"

namespace engine {

glm::u8vec4 Sprite::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return glm::u8vec4(0);
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    // The buffer may be shorter than width and height imply.
    if (i + 3 >= pixels.size()) return glm::u8vec4(0);
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

}  // namespace engine
