#pragma once
// Sprite asset: RGBA8 pixels (rows top-down), its pixel size and an optional 9-slice border.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

class Sprite {
  public:
    std::string id;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes, straight (not premultiplied) alpha
    // Pixels kept unstretched on each edge when drawn sliced: left, bottom, right, top.
    glm::vec4 border{0.0f};

    // The pixel size, as the native size of an image showing it.
    glm::vec2 size() const { return {static_cast<float>(width), static_cast<float>(height)}; }
    // Colour of a pixel (x right, y down from the top-left); transparent outside.
    glm::u8vec4 At(int x, int y) const;
};

}  // namespace engine
