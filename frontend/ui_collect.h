#pragma once
// The UI canvases as triangles in window pixels: images (sprite, colour, alpha, fill amount) and
// texts through glyph atlases, in hierarchy order so later siblings are drawn on top.
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>

#include "frontend/frame_scene.h"

namespace engine {
class Engine;
class Object;
class Text;
class Image;
class MeshRenderer;
}  // namespace engine

namespace frontend {

class GlyphAtlas;
class GlyphRim;
struct UiMeshTriangle;

class UiCollector {
  public:
    UiCollector();
    ~UiCollector();
    // Appends every active root canvas of the engine, lowest sorting order first, to out.ui
    // (and the textures it uses to out.textures). Meshes on the canvases are drawn there too.
    void Collect(engine::Engine& engine, glm::ivec2 size, FrameScene& out);
    // The mesh renderers the last Collect drew with the interface, so the world leaves them out.
    const std::unordered_set<const engine::MeshRenderer*>& meshesDrawn() const { return meshesDrawn_; }

  private:
    void DrawImage(const engine::Image& image, glm::vec2 screen, FrameScene& out);
    void DrawText(const engine::Text& text, glm::vec2 screen, FrameScene& out);
    void DrawMesh(const engine::MeshRenderer& renderer, glm::vec2 screen, FrameScene& out);
    // The atlas of a font file at a bake size, loaded once (nullptr, logged once, when it fails).
    const GlyphAtlas* AtlasFor(const std::string& file, float bakeSize);
    // The baked rim of an atlas for a rim width (bake pixels) and stamp alpha, made once.
    GlyphRim& RimFor(const GlyphAtlas& atlas, float radius, float stampAlpha);

    std::map<std::pair<std::string, int>, std::unique_ptr<GlyphAtlas>> atlases_;
    std::map<std::tuple<const GlyphAtlas*, int, int>, std::unique_ptr<GlyphRim>> rims_;
    std::unordered_set<const engine::MeshRenderer*> meshesDrawn_;
    std::vector<UiMeshTriangle> triangles_;
};

// A tap on the UI at a window pixel (origin bottom-left): presses the button there; true when the
// tap landed on a button, pressable or not, so it is no start tap.
bool PressUiAt(engine::Engine& engine, glm::ivec2 screen, glm::vec2 pixel);

}  // namespace frontend
