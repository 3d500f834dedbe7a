#pragma once
// A line or block of text drawn in its element's rect.
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/ui/font.h"
#include "engine/ui/ui_fields.h"

namespace engine {

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
inline constexpr const char* kTextAlignmentNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                      "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                      "LowerLeft",  "LowerCenter",  "LowerRight"};
template <>
struct FieldTraits<TextAlignment> : NamedEnumTraits<TextAlignment, kTextAlignmentNames> {};

// 0 left, 1 centre, 2 right.
inline int HorizontalOf(TextAlignment a) {
    return static_cast<int>(a) % 3;
}
// 0 top, 1 middle, 2 bottom.
inline int VerticalOf(TextAlignment a) {
    return static_cast<int>(a) / 3;
}

class Text : public Component {
  public:
    std::string text;
    // Line height in canvas units.
    float fontSize = 32.0f;
    glm::vec4 color{1.0f};
    TextAlignment alignment = TextAlignment::MiddleCenter;
    bool bold = false;
    // Break lines at spaces when they overflow the rect's width.
    bool wrap = true;
    // Texts let presses through to what lies beneath unless set.
    bool raycastTarget = false;
    std::shared_ptr<Font> font = DefaultFont();
    // A rim drawn around every letter so the text reads over any ground; its width is a fraction
    // of the font size (0: none) and its alpha follows the text's.
    glm::vec4 outlineColor{0.04f, 0.04f, 0.07f, 0.85f};
    float outlineWidth = 0.06f;

    // Fade helpers for tweens of the colour's alpha.
    float alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }
    void SetText(const std::string& value) { text = value; }
};

}  // namespace engine
