/*
 * Works out how many screen pixels one canvas unit covers and which canvas governs an object's
 * layout, climbing the parent links to find it. Until a screen size has been recorded, the
 * reference resolution stands in for it.
 */
#include "engine/ui/canvas.h"

#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace engine {

float Canvas::ScaleFactor(glm::vec2 screenSize) const {
    const glm::vec2 ref = referenceResolution;
    // The negated test also sends NaN sizes to 1, before any division or logarithm.
    if (!(ref.x > 0.0f && ref.y > 0.0f && screenSize.x > 0.0f && screenSize.y > 0.0f)) return 1.0f;
    // Blend in log space so that a match of 0.5 treats halving and doubling alike.
    const float w = std::log2(screenSize.x / ref.x);
    const float h = std::log2(screenSize.y / ref.y);
    // A 2560x720 screen against 1280x720 gives w = 1 and h = 0; a match of 0.5 then yields 2^0.5,
    // about 1.41.
    return std::exp2(w + (h - w) * matchWidthOrHeight.value());
}

bool Canvas::isRoot() const {
    for (const Object* o = object().parent(); o; o = o->parent())
        if (o->GetComponent<Canvas>()) return false;
    return true;
}

glm::vec2 UiScreenSize(Engine& engine, const Canvas& canvas) {
    const UiScreen* screen = engine.services().Find<UiScreen>();
    if (screen && screen->size.x > 0.0f && screen->size.y > 0.0f) return screen->size;
    return canvas.referenceResolution;
}

Canvas* RootCanvasOf(const Object& object) {
    Canvas* root = nullptr;
    // Overwriting root on the way up leaves the outermost canvas.
    for (const Object* o = &object; o; o = o->parent())
        if (Canvas* c = o->GetComponent<Canvas>()) root = c;
    return root;
}

void Canvas::Wake() {
    if (!(referenceResolution.x > 0.0f && referenceResolution.y > 0.0f))
        spdlog::error("Canvas on '{}': reference resolution {}x{} is not positive; drawing unscaled",
                      object().Path(), referenceResolution.x, referenceResolution.y);
}

namespace {
const Registration<Canvas> kCanvas("Canvas", [](auto& t) {
    t.Field("referenceResolution", &Canvas::referenceResolution);
    t.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    t.Field("sortingOrder", &Canvas::sortingOrder);
});
}  // namespace

}  // namespace engine
