#pragma once
// Everything one frame draws, gathered from the engine's components into plain data, so the
// drawing code never walks the scene and the gathering can be checked without GL.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "frontend/draw_list.h"

namespace frontend {

struct FrameView {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::vec3 cameraPosition{0.0f};
    glm::vec3 cameraForward{0.0f, 0.0f, 1.0f};
    float farClip = 500.0f;
    // The direction the light travels, and its colour times intensity.
    glm::vec3 lightDirection = glm::normalize(glm::vec3(-0.4f, -1.0f, 0.6f));
    glm::vec3 lightColor{1.0f, 0.96f, 0.88f};
    bool shadows = true;
    float shadowStrength = 0.8f;
    glm::vec3 ambient{0.36f, 0.40f, 0.48f};
    glm::vec3 skyZenith{0.22f, 0.45f, 0.82f};
    glm::vec3 skyHorizon{0.78f, 0.86f, 0.94f};
    glm::vec3 skyGround{0.42f, 0.44f, 0.46f};
    float fogStart = 40.0f;
    float fogEnd = 220.0f;
    // Game seconds, kept small enough for a float to tell frames apart; moving surfaces follow it.
    float time = 0.0f;
};

// Pixels of one texture, rows top-down; `channels` 4 (RGBA) or 1 (coverage, drawn as alpha).
struct TextureData {
    int width = 0;
    int height = 0;
    int channels = 4;
    const std::vector<uint8_t>* pixels = nullptr;
    uint64_t version = 0;  // a change re-uploads
    // Metres one repeat covers on a surface painted by its world position; 0: mapped by the
    // mesh's texture coordinates and clamped at the edges (sprites, glyphs).
    float tileSize = 0.0f;
};

struct LineItem {
    std::vector<glm::vec3> points;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    glm::vec4 startColor{1.0f};
    glm::vec4 endColor{1.0f};
};

struct Billboard {
    glm::vec3 position{0.0f};
    float size = 0.1f;
    glm::vec4 color{1.0f};
};

struct UiVertex {
    glm::vec2 position{0.0f};  // window pixels, origin bottom-left
    glm::vec2 uv{0.0f};        // v down, as the texture's rows are stored
    glm::vec4 color{1.0f};
};

// One UI draw call: vertices [first, first + count) with one texture.
struct UiDraw {
    const void* texture = nullptr;  // nullptr: plain colour
    size_t first = 0;
    size_t count = 0;
};

// The canvas in drawing order (later quads on top); neighbours with one texture share a call.
class UiDrawList {
  public:
    // An axis-aligned quad from p0 (bottom-left) to p1 (top-right) in window pixels.
    void AddQuad(const void* texture, glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1,
                 glm::vec4 color);
    // A quad with four free corners (bottom-left, bottom-right, top-right, top-left).
    void AddQuad(const void* texture, const glm::vec2 (&corners)[4], const glm::vec2 (&uvs)[4],
                 glm::vec4 color);
    void AddTriangle(const void* texture, const glm::vec2 (&corners)[3], const glm::vec2 (&uvs)[3],
                     glm::vec4 color);
    const std::vector<UiVertex>& vertices() const { return vertices_; }
    const std::vector<UiDraw>& draws() const { return draws_; }
    bool empty() const { return vertices_.empty(); }

  private:
    std::vector<UiVertex> vertices_;
    std::vector<UiDraw> draws_;
};

struct FrameScene {
    bool hasCamera = false;
    FrameView view;
    std::vector<DrawItem> meshes;
    std::vector<LineItem> lines;
    std::vector<Billboard> particles;
    UiDrawList ui;
    std::unordered_map<const void*, TextureData> textures;
};

}  // namespace frontend
