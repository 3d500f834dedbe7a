/*
 * Finds what lies under a screen point and presses buttons there. UiDrawOrder lists the objects
 * from bottom to top, HitTest walks that list backwards, ButtonUnder climbs from the hit to its
 * button, and ButtonAt keeps it only if it can be pressed. Presses, taps and presses by name all
 * go through this chain. The observer is told before the button is looked up at the point, so it
 * also hears of presses that reach nothing.
 */
#include "engine/ui/ui_input.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace engine {

namespace {

// An inactive object leaves out its whole subtree. Parents go in before their children, so a child
// counts as lying on top.
void Collect(Object& o, std::vector<Object*>& out) {
    if (!o.activeInHierarchy()) return;
    out.push_back(&o);
    for (const auto& child : o.children()) Collect(*child, out);
}

bool TakesPresses(const Object& o) {
    if (const auto* image = o.GetComponent<Image>(); image && image->enabled() && image->raycastTarget)
        return true;
    if (const auto* text = o.GetComponent<Text>(); text && text->enabled() && text->raycastTarget)
        return true;
    const auto* button = o.GetComponent<Button>();
    return button && button->enabled();
}

// With a slash, the name must match whole trailing path parts: "LevelComplete/Next" fits
// "UI/LevelComplete/Next" but not "UI/OldLevelComplete/Next".
bool NameMatches(const Object& o, std::string_view name) {
    if (name.find('/') == std::string_view::npos) return o.name == name;
    const std::string path = o.Path();
    return path == name ||
           (path.size() > name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0 &&
            path[path.size() - name.size() - 1] == '/');
}

}  // namespace

std::vector<Object*> UiDrawOrder(Engine& engine) {
    std::vector<Canvas*> canvases;
    // Canvases that are not roots are skipped here, since collecting a root already takes in
    // everything active below it.
    for (Canvas* c : engine.Each<Canvas>())
        if (c->isActiveAndEnabled() && c->isRoot()) canvases.push_back(c);
    // The stable sort keeps canvases of equal sorting order in the order the engine lists them.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    std::vector<Object*> out;
    for (Canvas* c : canvases) Collect(c->object(), out);
    return out;
}

Object* HitTest(Engine& engine, glm::vec2 screenPixel, glm::vec2 screenSize) {
    const std::vector<Object*> order = UiDrawOrder(engine);
    // The last object drawn is on top, so the first match from the end is the one the user sees.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (TakesPresses(**it) && PlaceUiObject(**it, screenSize).Contains(screenPixel)) return *it;
    return nullptr;
}

Button* ButtonUnder(Engine& engine, glm::vec2 screenPixel, glm::vec2 screenSize) {
    Object* hit = HitTest(engine, screenPixel, screenSize);
    // The hit may be a picture or label inside a button, so the search goes up through the
    // parents.
    return hit ? hit->GetComponentInParent<Button>() : nullptr;
}

Button* ButtonAt(Engine& engine, glm::vec2 screenPixel, glm::vec2 screenSize) {
    Button* button = ButtonUnder(engine, screenPixel, screenSize);
    // A button that cannot be pressed still covers what lies beneath it.
    return button && button->CanPress() ? button : nullptr;
}

bool PressAt(Engine& engine, glm::vec2 screenPixel, glm::vec2 screenSize) {
    if (auto* observer = engine.services().Find<PressObserver>())
        observer->Pressed(screenPixel, screenSize, PressObserver::Kind::Press);
    Button* button = ButtonAt(engine, screenPixel, screenSize);
    return button && button->Press();
}

bool TapAt(Engine& engine, glm::vec2 screenPixel, glm::vec2 screenSize) {
    if (auto* observer = engine.services().Find<PressObserver>())
        observer->Pressed(screenPixel, screenSize, PressObserver::Kind::Tap);
    // Uses ButtonUnder, as ButtonAt would give the same nullptr for a disabled button as for none
    // at all.
    Button* button = ButtonUnder(engine, screenPixel, screenSize);
    if (!button) return false;
    if (button->CanPress()) button->Press();
    return true;
}

Button* FindButton(Engine& engine, std::string_view name) {
    for (Button* b : engine.Each<Button>())
        if (b->CanPress() && NameMatches(b->object(), name)) return b;
    return nullptr;
}

glm::vec2 ButtonCentre(const Button& button, glm::vec2 screenSize) {
    const UiPlacement p = PlaceUiObject(button.object(), screenSize);
    // The third component of 1 makes the matrix apply its translation to the point.
    return glm::vec2(p.toScreen * glm::vec3(p.local.centre(), 1.0f));
}

bool PressButton(Engine& engine, std::string_view name, glm::vec2 screenSize) {
    Button* button = FindButton(engine, name);
    if (!button) return false;
    const glm::vec2 at = ButtonCentre(*button, screenSize);
    // Whatever lies on top there takes the press, as it would a player's tap.
    if (auto* observer = engine.services().Find<PressObserver>())
        observer->Pressed(at, screenSize, PressObserver::Kind::Press);
    Button* reached = ButtonAt(engine, at, screenSize);
    const bool ran = reached && reached->Press();
    // Another button covering the centre is still pressed and its event runs, but the result is
    // then false.
    return ran && reached == button;
}

}  // namespace engine
