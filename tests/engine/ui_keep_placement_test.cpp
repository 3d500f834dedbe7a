// Handing an interface element from one parent to another without it jumping on screen.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "tests/engine/ui_fixture.h"

using testing_support::RectSpec;
using testing_support::UiBuilder;

namespace {

// Maps the element's own origin, its pivot, to screen pixels; the trailing 1 in the vector lets
// the 2D matrix's translation apply.
glm::vec2 PivotOnScreen(const engine::Object& o, glm::vec2 screen) {
    return glm::vec2(engine::PlaceUiObject(o, screen).toScreen * glm::vec3(0.0f, 0.0f, 1.0f));
}

TEST(UiKeepPlacement, AnElementKeepsItsPixelAndItsSizeUnderANewParent) {
    struct Case {
        const char* name;
        glm::vec2 screen;
        bool ownRect;  // the moved element has a RectTransform of its own, or fills its parent
    };
    // 1600x1200 has another aspect than 1280x720, so a move that only works out at the reference
    // size fails there.
    const Case cases[] = {
        {"reference screen, plain child", {1280, 720}, false},
        {"reference screen, element", {1280, 720}, true},
        {"other aspect, plain child", {1600, 1200}, false},
        {"other aspect, element", {1600, 1200}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine e;
        UiBuilder ui(e);
        engine::Object& canvas = ui.AddCanvas();
        // From a scaled element near the bottom-left corner to a small one at the top right.
        engine::Object& from = ui.AddRect(canvas, "From", RectSpec{{0, 0}, {0, 0}, {200, 150}, {120, 80}});
        // The parents differ in scale, 2 here and 0.5 for To, so carrying the local values across
        // unchanged would show as a jump.
        from.transform().localScale = glm::vec3(2.0f);
        engine::Object& to = ui.AddRect(canvas, "To", RectSpec{{1, 1}, {1, 1}, {-90, -40}, {48, 48}, {0, 1}});
        to.transform().localScale = glm::vec3(0.5f);

        engine::Object& moved =
            c.ownRect ? ui.AddRect(from, "Moved", RectSpec{{0.2f, 0.8f}, {0.2f, 0.8f}, {15, -5}, {30, 30}})
                      : from.AddChild("Moved");
        // The z offset gives the depth check below something to lose: the move recomputes x and y
        // but has to leave z at 3.
        if (!c.ownRect) moved.transform().localPosition = glm::vec3(15.0f, -5.0f, 3.0f);
        moved.transform().localScale = glm::vec3(200.0f);
        // These are read before the move because they are measured through the parent the element
        // is about to leave.
        const glm::vec2 pixel = PivotOnScreen(moved, c.screen);
        const glm::vec2 size = engine::PlaceUiObject(moved, c.screen).ScreenBounds().size();
        const float perUnit = engine::PlaceUiObject(moved, c.screen).scale();
        const float depth = moved.transform().localPosition.z;

        engine::SetParentKeepingPlacement(moved, to, c.screen);
        ASSERT_EQ(moved.parent(), &to);
        const glm::vec2 now = PivotOnScreen(moved, c.screen);
        EXPECT_NEAR(now.x, pixel.x, 1e-2f);
        EXPECT_NEAR(now.y, pixel.y, 1e-2f);
        // Drawn just as large (a mesh under it too); a plain child's rect is its new parent's.
        EXPECT_NEAR(engine::PlaceUiObject(moved, c.screen).scale(), perUnit, 1e-3f);
        // Only an element with its own 30x30 rect can keep its size; a plain child goes from
        // filling 200x150 to filling 48x48.
        if (c.ownRect) {
            const glm::vec2 sizeNow = engine::PlaceUiObject(moved, c.screen).ScreenBounds().size();
            EXPECT_NEAR(sizeNow.x, size.x, 1e-1f);
            EXPECT_NEAR(sizeNow.y, size.y, 1e-1f);
        }
        // Within the canvas the element was scaled 200 * 2 = 400, and 400 / 0.5 = 800 gives the
        // same under the new parent.
        EXPECT_FLOAT_EQ(moved.transform().localScale.x, 800.0f)
            << "2 times as large a parent scale, over 0.5";
        EXPECT_EQ(moved.transform().localPosition.z, depth);
    }
}

// The search may not stop at the first canvas it meets: leaf and inner both resolve to Outer
// although Inner carries a canvas too. An object under no canvas gives null.
TEST(UiKeepPlacement, TheRootCanvasIsTheOutermostOne) {
    engine::Engine e;
    UiBuilder ui(e);
    engine::Object& outer = ui.AddCanvas("Outer");
    engine::Object& inner = ui.AddRect(outer, "Inner", RectSpec{});
    auto& innerCanvas = inner.AddComponent<engine::Canvas>();
    engine::Object& leaf = ui.AddRect(inner, "Leaf", RectSpec{});
    EXPECT_EQ(engine::RootCanvasOf(leaf), outer.GetComponent<engine::Canvas>());
    EXPECT_EQ(engine::RootCanvasOf(inner), outer.GetComponent<engine::Canvas>());
    EXPECT_NE(engine::RootCanvasOf(leaf), &innerCanvas);
    EXPECT_EQ(engine::RootCanvasOf(e.CreateObject("World")), nullptr);
}

}  // namespace
