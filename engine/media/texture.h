#pragma once
// Texture asset: RGBA8 pixels (rows top-down) painted by code. The pictures tile in both
// directions; their colours sit around white so they add grain to the material colour they
// multiply, and `tileSize` is the metres one repeat covers on a surface painted by its world
// position.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

class Texture {
  public:
    std::string id;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes
    float tileSize = 2.0f;

    // Colour of a pixel, wrapping around the edges as the picture tiles.
    glm::u8vec4 At(int x, int y) const;
};

// Texture ids: "tex:grass", "tex:stone", "tex:sand", "tex:wood", "tex:roof"; nullptr for others.
// Each is made once per process and shared.
std::shared_ptr<const Texture> MakeTexture(const std::string& id);

}  // namespace engine
