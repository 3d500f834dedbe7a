#pragma once
// Where an interface element sits: anchors on its parent's rect, a size, a pivot, and the offset
// of the pivot from the anchors (the anchored position). Screen pixels have their origin at the
// bottom-left corner, y up; canvas units are screen pixels divided by the canvas's scale factor.
//
// The anchored position lives in the transform's local position (x, y), so an object's authored
// "position" and every local-position tween move the element; local scale and the rotation about
// z apply around the pivot, as on any object.
#include <array>

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {

class Object;

struct UiRect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 size() const { return max - min; }
    glm::vec2 centre() const { return (min + max) * 0.5f; }
    // Inclusive of the edges; an empty or inverted rect contains nothing.
    bool Contains(glm::vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y; }
};

// An element's rect in its own space (origin at the pivot) and the matrix from there to screen.
struct UiPlacement {
    glm::mat3 toScreen{1.0f};
    UiRect local;
    // Screen corners: bottom-left, bottom-right, top-right, top-left.
    std::array<glm::vec2, 4> ScreenCorners() const;
    // The smallest screen rect holding the corners (the rect itself when nothing is rotated).
    UiRect ScreenBounds() const;
    // Is the screen point on the element (rotation and scale included)?
    bool Contains(glm::vec2 screenPixel) const;
    // Screen pixels per element unit along x (canvas scale times local scales), for text sizes.
    float scale() const;
};

class RectTransform : public Component {
  public:
    // Anchors as fractions of the parent's rect; apart, the element stretches with the parent.
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    // Size beyond the span of the anchors, in canvas units (the size itself for joined anchors).
    glm::vec2 sizeDelta{100.0f};
    // The point of the rect that sits at the anchored position, as a fraction of its size.
    glm::vec2 pivot{0.5f};

    glm::vec2 anchoredPosition() const;
    void SetAnchoredPosition(glm::vec2 position);

    // This element's placement on a screen of the given pixel size, through its parents.
    UiPlacement Place(glm::vec2 screenSize) const;
    // The element's rect in screen pixels.
    UiRect ScreenRect(glm::vec2 screenSize) const { return Place(screenSize).ScreenBounds(); }
    // The rect's size in canvas units (before any scale).
    glm::vec2 RectSize(glm::vec2 screenSize) const { return Place(screenSize).local.size(); }

    // Moves the element among its siblings; later siblings are drawn on top. Clamped to the range.
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    int siblingIndex() const;
};

// The placement of any object under a canvas; an object without a RectTransform fills its parent.
UiPlacement PlaceUiObject(const Object& object, glm::vec2 screenSize);

// Re-parents an element so that it stays where it is on a screen of the given size: its pivot on
// the same pixel and as many pixels per unit of its own (so a mesh under it, or a rect of its own
// size, looks the same; a plain child still fills its new parent). Keeping the world pose would not
// do this, since anchors move elements in canvas space only. The local rotation is kept as it is.
void SetParentKeepingPlacement(Object& object, Object& parent, glm::vec2 screenSize);

}  // namespace engine
