/*
 * Resizes an image's element to its sprite's pixel size and registers the fields and operations
 * that content can name.
 */
#include "engine/ui/image.h"

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void Image::SetNativeSize() {
    auto* rt = GetComponent<RectTransform>();
    if (!sprite || !rt) return;
    // Joined anchors span nothing, so sizeDelta becomes the whole size; anchors left apart would
    // add a share of the parent's rect to it.
    rt->anchorMax = rt->anchorMin;
    rt->sizeDelta = sprite->size();
}

namespace {
const Registration<Image> kImage("Image", [](auto& t) {
    t.Field("sprite", &Image::sprite);
    t.Field("color", &Image::color);
    t.Field("imageType", &Image::type);  // "type" names the component in content
    t.Field("fillMethod", &Image::fillMethod);
    t.Field("fillOrigin", &Image::fillOrigin);
    t.Field("fillClockwise", &Image::fillClockwise);
    t.Field("fillAmount", &Image::fillAmount);
    t.Field("preserveAspect", &Image::preserveAspect);
    t.Field("raycastTarget", &Image::raycastTarget);
    t.Operation("SetNativeSize", &Image::SetNativeSize);
    t.Operation("SetFillAmount", &Image::SetFillAmount);
});
}  // namespace

}  // namespace engine
