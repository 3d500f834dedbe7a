#pragma once
// Canvas: the root of an interface drawn over the screen. Its elements are laid out in canvas units
// at the reference resolution and scaled to the screen by matching its width, height or a mix.
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/ui/ui_fields.h"

namespace engine {

class Engine;

class Canvas : public Component {
  public:
    glm::vec2 referenceResolution{1280.0f, 720.0f};
    // 0 scales with the screen's width, 1 with its height, between blends the two.
    UnitFloat matchWidthOrHeight{0.5f};
    // Canvases with a higher order are drawn later (on top) and take presses first.
    int sortingOrder = 0;

    // Screen pixels per canvas unit; 1 when the screen or the reference resolution is empty.
    float ScaleFactor(glm::vec2 screenSize) const;
    // A canvas inside another canvas is laid out as an ordinary element of the outer one.
    bool isRoot() const;

    void Wake() override;
};

// The pixel size of the screen the interface was last drawn on, kept on the engine's services by
// whoever draws it. Layout that needs a screen outside drawing (handing an element from one parent
// to another) reads it through UiScreenSize.
struct UiScreen {
    glm::vec2 size{0.0f};
};
// The last drawn screen's size, or the canvas's reference resolution before anything was drawn.
glm::vec2 UiScreenSize(Engine& engine, const Canvas& canvas);

// The root canvas the object is laid out on (its own, when it is one), or nullptr when no canvas
// is at or above it.
Canvas* RootCanvasOf(const Object& object);

}  // namespace engine
