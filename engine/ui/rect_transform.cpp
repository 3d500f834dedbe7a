/*
 * Turns anchors, size, pivot and the local transform into a rect plus a matrix to screen pixels.
 * PlaceUiObject does this recursively: each element is placed in its parent's rect, up to a root
 * canvas or the bare screen. Nothing is cached, so each query walks the parents again and sees the
 * current fields. Re-parenting runs the same anchor arithmetic backwards to find the local
 * position that holds the pivot on its pixel.
 */
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtx/matrix_transform_2d.hpp>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/type_registry.h"
#include "engine/ui/canvas.h"

namespace engine {

namespace {

glm::vec2 Apply(const glm::mat3& m, glm::vec2 p) {
    return glm::vec2(m * glm::vec3(p, 1.0f));
}

// Rotation of the object about z, in radians, from where its x axis points.
float ZAngle(const glm::quat& q) {
    const glm::vec3 x = q * glm::vec3(1.0f, 0.0f, 0.0f);
    return std::atan2(x.y, x.x);
}

}  // namespace

std::array<glm::vec2, 4> UiPlacement::ScreenCorners() const {
    return {Apply(toScreen, local.min), Apply(toScreen, {local.max.x, local.min.y}),
            Apply(toScreen, local.max), Apply(toScreen, {local.min.x, local.max.y})};
}

UiRect UiPlacement::ScreenBounds() const {
    // A negative sizeDelta larger than the anchors' span inverts the rect; it collapses to its
    // centre point, so callers never get min above max from it.
    if (local.max.x < local.min.x || local.max.y < local.min.y) {
        const glm::vec2 at = Apply(toScreen, local.centre());
        return {at, at};
    }
    const auto corners = ScreenCorners();
    UiRect r{corners[0], corners[0]};
    for (const glm::vec2& c : corners) {
        r.min = glm::min(r.min, c);
        r.max = glm::max(r.max, c);
    }
    return r;
}

bool UiPlacement::Contains(glm::vec2 screenPixel) const {
    // Such a matrix has no usable inverse, so this test must come first.
    if (std::abs(glm::determinant(toScreen)) < 1e-12f) return false;  // scaled to nothing
    return local.Contains(Apply(glm::inverse(toScreen), screenPixel));
}

float UiPlacement::scale() const {
    return glm::length(glm::vec2(toScreen[0]));
}

UiPlacement PlaceUiObject(const Object& object, glm::vec2 screenSize) {
    if (const Canvas* canvas = object.GetComponent<Canvas>(); canvas && canvas->isRoot()) {
        // A root canvas covers the screen; its own transform does not move it.
        const float s = canvas->ScaleFactor(screenSize);
        // Dividing by s gives the rect in canvas units: a 1920x1080 screen at a 1280x720 reference
        // has s = 1.5 and a local rect of 1280x720.
        return {glm::scale(glm::mat3(1.0f), glm::vec2(s)), UiRect{glm::vec2(0.0f), screenSize / s}};
    }
    const UiPlacement parent = object.parent()
                                   ? PlaceUiObject(*object.parent(), screenSize)
                                   : UiPlacement{glm::mat3(1.0f), UiRect{glm::vec2(0.0f), screenSize}};

    // These defaults make an object without a RectTransform span its parent's whole rect.
    glm::vec2 anchorMin(0.0f), anchorMax(1.0f), sizeDelta(0.0f), pivot(0.5f);
    if (const auto* rt = object.GetComponent<RectTransform>()) {
        anchorMin = rt->anchorMin;
        anchorMax = rt->anchorMax;
        sizeDelta = rt->sizeDelta;
        pivot = rt->pivot;
    }
    const Transform& t = object.transform();
    const glm::vec2 parentSize = parent.local.size();
    const glm::vec2 a0 = parent.local.min + anchorMin * parentSize;
    const glm::vec2 a1 = parent.local.min + anchorMax * parentSize;
    // In a parent 1280 wide starting at 0, anchors 0.25 and 0.75 span 320 to 960; with a sizeDelta
    // of 20 the width is 660. A pivot of 0.5 then sits at x = 640 plus the local position.
    const glm::vec2 size = (a1 - a0) + sizeDelta;
    const glm::vec2 at = a0 + (a1 - a0) * pivot + glm::vec2(t.localPosition);

    // Each call multiplies on the right, so a point is scaled first, then rotated, then moved.
    // Another order would move the pivot or skew a rotated element.
    glm::mat3 local = glm::translate(glm::mat3(1.0f), at);
    local = glm::rotate(local, ZAngle(t.localRotation));
    local = glm::scale(local, glm::vec2(t.localScale));
    // The rect is shifted so the pivot is the origin: width 660 with pivot 0.5 runs from -330 to
    // 330.
    return {parent.toScreen * local, UiRect{-pivot * size, (1.0f - pivot) * size}};
}

namespace {

// Screen pixels per local unit of an element's children, along x and y.
glm::vec2 AxisScales(const glm::mat3& toScreen) {
    // Column lengths give the scales whatever the rotation.
    return {glm::length(glm::vec2(toScreen[0])), glm::length(glm::vec2(toScreen[1]))};
}

glm::vec2 ParentAxisScales(const Object& object, glm::vec2 screenSize) {
    return object.parent() ? AxisScales(PlaceUiObject(*object.parent(), screenSize).toScreen)
                           : glm::vec2(1.0f);
}

}  // namespace

void SetParentKeepingPlacement(Object& object, Object& parent, glm::vec2 screenSize) {
    // The pivot's pixel and the old parent's scales must be read before SetParent, since both
    // depend on the current parent.
    const glm::vec2 onScreen = Apply(PlaceUiObject(object, screenSize).toScreen, glm::vec2(0.0f));
    const glm::vec2 before = ParentAxisScales(object, screenSize);
    object.SetParent(&parent, false);
    if (object.parent() != &parent) return;  // refused (a cycle)
    const UiPlacement under = PlaceUiObject(parent, screenSize);
    const glm::vec2 after = AxisScales(under.toScreen);
    // Stops before the inverse and the division below; the object already has its new parent but
    // keeps its local values.
    if (after.x < 1e-12f || after.y < 1e-12f) return;  // a parent scaled to nothing places nothing

    glm::vec2 anchorMin(0.0f), anchorMax(1.0f), pivot(0.5f);
    if (const auto* rt = object.GetComponent<RectTransform>()) {
        anchorMin = rt->anchorMin;
        anchorMax = rt->anchorMax;
        pivot = rt->pivot;
    }
    const glm::vec2 size = under.local.size();
    const glm::vec2 a0 = under.local.min + anchorMin * size;
    const glm::vec2 a1 = under.local.min + anchorMax * size;
    const glm::vec2 at = Apply(glm::inverse(under.toScreen), onScreen);
    Transform& t = object.transform();
    // Undoes the anchor part of PlaceUiObject, where the pivot lands at the anchor point plus
    // localPosition. sizeDelta plays no part, as it doesn't move the pivot.
    const glm::vec2 xy = at - (a0 + (a1 - a0) * pivot);
    t.localPosition.x = xy.x;
    t.localPosition.y = xy.y;
    // Going from 3 pixels per unit to 1.5 gives a ratio of 2, so the local scale doubles and the
    // screen size holds. Depth has no screen scale of its own and follows x.
    const glm::vec2 ratio = before / after;
    t.localScale *= glm::vec3(ratio, ratio.x);
}

glm::vec2 RectTransform::anchoredPosition() const {
    return glm::vec2(transform().localPosition);
}

void RectTransform::SetAnchoredPosition(glm::vec2 position) {
    // z is left alone, as layout reads only x and y.
    transform().localPosition.x = position.x;
    transform().localPosition.y = position.y;
}

UiPlacement RectTransform::Place(glm::vec2 screenSize) const {
    return PlaceUiObject(object(), screenSize);
}

void RectTransform::SetAsLastSibling() {
    transform().SetAsLastSibling();
}

int RectTransform::siblingIndex() const {
    return transform().siblingIndex();
}

void RectTransform::SetSiblingIndex(int index) {
    Object& self = object();
    std::vector<Object*> siblings;
    if (self.parent()) {
        // The pointers are copied because the moves below reorder the list being read.
        for (const auto& c : self.parent()->children()) siblings.push_back(c.get());
    } else if (self.scene()) {
        for (const auto& r : self.scene()->roots()) siblings.push_back(r.get());
    } else {
        return;
    }
    const int count = static_cast<int>(siblings.size());
    // The list still includes self here, so count - 1 is the last valid index.
    index = std::clamp(index, 0, count - 1);
    siblings.erase(std::find(siblings.begin(), siblings.end(), &self));
    // Rotating self and then every sibling meant to follow it to the end leaves self at index.
    self.SetAsLastSibling();
    // Moving A to index 1 in A B C D: A goes last, giving B C D A; then C and D follow in turn,
    // giving B A C D.
    for (int i = index; i < count - 1; ++i) siblings[i]->SetAsLastSibling();
}

namespace {
const Registration<RectTransform> kRectTransform("RectTransform", [](auto& t) {
    t.Field("anchorMin", &RectTransform::anchorMin);
    t.Field("anchorMax", &RectTransform::anchorMax);
    t.Field("sizeDelta", &RectTransform::sizeDelta);
    t.Field("pivot", &RectTransform::pivot);
    t.Operation("SetAsLastSibling", &RectTransform::SetAsLastSibling);
    t.Operation("SetSiblingIndex", &RectTransform::SetSiblingIndex);
});
}  // namespace

}  // namespace engine
