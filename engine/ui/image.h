#pragma once
// An image: a sprite (or plain colour) drawn in its element's rect, whole, sliced or partly filled.
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui_fields.h"

namespace engine {

enum class ImageType { Simple, Sliced, Filled };
inline constexpr const char* kImageTypeNames[] = {"Simple", "Sliced", "Filled"};
template <>
struct FieldTraits<ImageType> : NamedEnumTraits<ImageType, kImageTypeNames> {};

// Filled images show `fillAmount` of themselves: a strip from one edge, or a sector around a
// corner (90), an edge's middle (180) or the centre (360).
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
inline constexpr const char* kFillMethodNames[] = {"Horizontal", "Vertical", "Radial90", "Radial180",
                                                   "Radial360"};
template <>
struct FieldTraits<FillMethod> : NamedEnumTraits<FillMethod, kFillMethodNames> {};

class Image : public Component {
  public:
    std::shared_ptr<Sprite> sprite;  // none: a plain rect of the colour
    glm::vec4 color{1.0f};
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    // Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
    // Radial90 (the corner): 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right.
    // Radial180 (the edge's middle): 0 bottom, 1 left, 2 top, 3 right.
    // Radial360 (the direction from the centre): 0 bottom, 1 right, 2 top, 3 left.
    // Other values count modulo the number of choices.
    int fillOrigin = 0;
    bool fillClockwise = true;
    UnitFloat fillAmount{1.0f};
    // Draws the sprite at its own aspect ratio, centred in the rect.
    bool preserveAspect = false;
    // Takes presses (and so hides what lies beneath from them).
    bool raycastTarget = true;
    // Multiplied into the colour when drawn; a button targeting the image sets it. Not authored.
    glm::vec4 tint{1.0f};

    // The colour to draw with: colour times tint.
    glm::vec4 DrawColor() const { return color * tint; }
    // Resizes the element's rect to the sprite's pixel size (anchors joined at anchorMin).
    // Nothing happens without a sprite or a RectTransform.
    void SetNativeSize();
    void SetFillAmount(float amount) { fillAmount = amount; }
    float alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }
};

}  // namespace engine
