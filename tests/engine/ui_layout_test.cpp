/*
 * Checks the arithmetic that takes an element from anchors, pivot, position and size to a
 * rectangle in screen pixels. Expected values are worked out by hand for a 1280x720 screen with
 * the origin at the bottom left, which is also the canvas's reference size, so one unit is one
 * pixel unless a test changes the screen. Later tests add what sits on top of that: nested
 * parents, local scale, canvas scaling, rotation and sibling order. Each test builds its own
 * engine, so no state carries over.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "tests/engine/ui_fixture.h"

using testing_support::kScreen;
using testing_support::RectSpec;
using testing_support::UiBuilder;

namespace {

// Compares with a small tolerance because the corners come out of float matrix arithmetic.
void ExpectRect(const engine::UiRect& r, glm::vec2 min, glm::vec2 max) {
    EXPECT_NEAR(r.min.x, min.x, 1e-3f);
    EXPECT_NEAR(r.min.y, min.y, 1e-3f);
    EXPECT_NEAR(r.max.x, max.x, 1e-3f);
    EXPECT_NEAR(r.max.y, max.y, 1e-3f);
}

// The spec lists anchor min, anchor max, position, size and pivot; min and max are the expected
// screen corners.
struct RectCase {
    const char* name;
    RectSpec spec;
    glm::vec2 min, max;
};

// Size is added to the span between the anchors. In "stretch moved" the anchors span 1280 by 0, so
// the rect is 1280 - 100 = 1180 wide and 0 + 40 high; its centre pivot sits at (640, 30), giving x
// 50 to 1230 and y 10 to 50. With equal anchors the span is zero and size is the plain size.
TEST(UiLayout, AnchorsPivotsAndPositionsGiveTheScreenRect) {
    const RectCase cases[] = {
        {"centred", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {0.5f, 0.5f}}, {590, 335}, {690, 385}},
        {"bottom-left corner", {{0, 0}, {0, 0}, {10, 20}, {100, 50}, {0, 0}}, {10, 20}, {110, 70}},
        {"top-right corner", {{1, 1}, {1, 1}, {-10, -10}, {200, 100}, {1, 1}}, {1070, 610}, {1270, 710}},
        {"pivot off centre",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {0.25f, 1.0f}},
         {615, 260},
         {715, 360}},
        {"stretched with margins", {{0, 0}, {1, 1}, {0, 0}, {-20, -40}, {0.5f, 0.5f}}, {10, 20}, {1270, 700}},
        {"top bar", {{0, 1}, {1, 1}, {0, 0}, {0, 80}, {0.5f, 1.0f}}, {0, 640}, {1280, 720}},
        {"stretched, pivot at a corner", {{0, 0}, {1, 1}, {0, 0}, {-100, -100}, {0, 0}}, {0, 0}, {1180, 620}},
        {"stretch moved", {{0, 0}, {1, 0}, {0, 30}, {-100, 40}, {0.5f, 0.5f}}, {50, 10}, {1230, 50}},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine e;
        UiBuilder ui(e);
        auto& el = ui.AddRect(ui.AddCanvas(), "el", c.spec);
        ExpectRect(el.GetComponent<engine::RectTransform>()->ScreenRect(kScreen), c.min, c.max);
    }
}

// Each rect is resolved inside its parent's: the panel is centred at 640 + 100 = 740 and spans x
// 540 to 940, so the corner's offset of 10 starts at 550, and fill, 40 narrower and centred,
// starts at 560.
TEST(UiLayout, ChildrenAreLaidOutInTheirParentsRect) {
    engine::Engine e;
    UiBuilder ui(e);
    auto& canvas = ui.AddCanvas();
    auto& panel =
        ui.AddRect(canvas, "panel", {{0.5f, 0.5f}, {0.5f, 0.5f}, {100, 0}, {400, 200}, {0.5f, 0.5f}});
    auto& corner = ui.AddRect(panel, "corner", {{0, 0}, {0, 0}, {10, 10}, {50, 50}, {0, 0}});
    auto& fill = ui.AddRect(panel, "fill", {{0, 0}, {1, 1}, {0, 0}, {-40, -40}, {0.5f, 0.5f}});
    auto& deep = ui.AddRect(fill, "deep", {{1, 1}, {1, 1}, {0, 0}, {20, 20}, {1, 1}});
    // An object without a rect of its own fills its parent.
    auto& plain = fill.AddChild("plain");
    // Its parent has no rect, so the anchors resolve against fill's rect and the element starts at
    // (560, 280).
    auto& inPlain = ui.AddRect(plain, "inPlain", {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {0, 0}});

    ExpectRect(panel.GetComponent<engine::RectTransform>()->ScreenRect(kScreen), {540, 260}, {940, 460});
    ExpectRect(corner.GetComponent<engine::RectTransform>()->ScreenRect(kScreen), {550, 270}, {600, 320});
    ExpectRect(fill.GetComponent<engine::RectTransform>()->ScreenRect(kScreen), {560, 280}, {920, 440});
    ExpectRect(deep.GetComponent<engine::RectTransform>()->ScreenRect(kScreen), {900, 420}, {920, 440});
    ExpectRect(inPlain.GetComponent<engine::RectTransform>()->ScreenRect(kScreen), {560, 280}, {570, 290});

    // Local scale works around the pivot and carries to the children.
    panel.transform().localScale = glm::vec3(2.0f);
    // The panel's pivot stays at (740, 360) while its half size grows from 200x100 to 400x200. The
    // corner's offset of 10 counts as 20 and its size of 50 as 100, so it spans x 360 to 460.
    ExpectRect(panel.GetComponent<engine::RectTransform>()->ScreenRect(kScreen), {340, 160}, {1140, 560});
    ExpectRect(corner.GetComponent<engine::RectTransform>()->ScreenRect(kScreen), {360, 180}, {460, 280});
}

// Match 0 takes the width ratio and 1 the height ratio. In between the blend is geometric: ratios
// 1 and 2 at match 0.5 give the square root of 2, where a plain average would give 1.5.
TEST(UiLayout, CanvasScalesBetweenWidthAndHeight) {
    struct Case {
        glm::vec2 screen;
        float match;
        float scale;
    };
    const Case cases[] = {
        {{2560, 1440}, 0.0f, 2.0f},
        {{2560, 1440}, 1.0f, 2.0f},
        {{1280, 1440}, 0.0f, 1.0f},
        {{1280, 1440}, 1.0f, 2.0f},
        {{1280, 1440}, 0.5f, std::sqrt(2.0f)},
        {{640, 720}, 0.0f, 0.5f},
        {{0, 720}, 0.5f, 1.0f},  // an empty screen draws unscaled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screen.x << "x" << c.screen.y << " match " << c.match);
        engine::Canvas canvas;
        canvas.matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas.ScaleFactor(c.screen), c.scale, 1e-4f);
    }

    engine::Engine e;
    UiBuilder ui(e);
    auto& el = ui.AddRect(ui.AddCanvas(), "el", {{0, 0}, {0, 0}, {10, 10}, {100, 50}, {0, 0}});
    // Twice the reference resolution: everything doubles, text included.
    const engine::UiPlacement p = engine::PlaceUiObject(el, {2560, 1440});
    ExpectRect(p.ScreenBounds(), {20, 20}, {220, 120});
    EXPECT_NEAR(p.scale(), 2.0f, 1e-5f);
}

// Neither a zero nor a negative reference side can give a usable ratio, so the factor falls back
// to 1.
TEST(UiLayout, BadReferenceResolutionDrawsUnscaled) {
    engine::Canvas canvas;
    canvas.referenceResolution = {0.0f, -5.0f};
    EXPECT_FLOAT_EQ(canvas.ScaleFactor({1920, 1080}), 1.0f);
}

TEST(UiLayout, RotationTurnsTheRectAndItsHitArea) {
    engine::Engine e;
    UiBuilder ui(e);
    auto& bar =
        ui.AddRect(ui.AddCanvas(), "bar", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 20}, {0.5f, 0.5f}});
    bar.transform().SetLocalEulerAngles({0, 0, 90});
    const engine::UiPlacement p = engine::PlaceUiObject(bar, kScreen);
    // A quarter turn about the centre (640, 360) swaps the extents: 200x20 becomes 20 wide and 200
    // high.
    ExpectRect(p.ScreenBounds(), {630, 260}, {650, 460});
    EXPECT_TRUE(p.Contains({640, 450}));
    EXPECT_FALSE(p.Contains({730, 360}));  // inside the unturned bar, outside the turned one
}

TEST(UiLayout, AnchoredPositionIsTheLocalPositionSoTweensMoveElements) {
    engine::Engine e;
    UiBuilder ui(e);
    auto& el = ui.AddRect(ui.AddCanvas(), "el", {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {0, 0}});
    // The anchors and pivot are at the corner, so the local position reads directly as the rect's
    // lower-left pixel.
    auto* rt = el.GetComponent<engine::RectTransform>();
    el.transform().localPosition = {30, 40, 0};
    EXPECT_EQ(rt->anchoredPosition(), glm::vec2(30, 40));
    ExpectRect(rt->ScreenRect(kScreen), {30, 40}, {40, 50});
    rt->SetAnchoredPosition({5, 6});
    EXPECT_EQ(el.transform().localPosition, glm::vec3(5, 6, 0));
}

TEST(UiLayout, SiblingIndexMovesElementsInDrawOrder) {
    engine::Engine e;
    UiBuilder ui(e);
    auto& canvas = ui.AddCanvas();
    for (const char* n : {"a", "b", "c", "d"}) ui.AddRect(canvas, n, {});
    // Reads the children afresh on each call, so the string shows the order after the latest move.
    auto names = [&] {
        std::string s;
        for (const auto& c : canvas.children()) s += c->name;
        return s;
    };
    auto rt = [&](const char* n) { return canvas.FindChild(n)->GetComponent<engine::RectTransform>(); };

    // The index is the place the element ends up in once it has been taken out: moving "a" to 2 in
    // "adbc" leaves "dbc", and inserting there gives "dbac".
    rt("d")->SetSiblingIndex(1);
    EXPECT_EQ(names(), "adbc");
    rt("a")->SetSiblingIndex(2);
    EXPECT_EQ(names(), "dbac");
    rt("b")->SetSiblingIndex(99);  // past the end: last
    EXPECT_EQ(names(), "dacb");
    rt("b")->SetSiblingIndex(-3);  // before the start: first
    EXPECT_EQ(names(), "bdac");
    rt("d")->SetAsLastSibling();
    EXPECT_EQ(names(), "bacd");
    EXPECT_EQ(rt("d")->siblingIndex(), 3);
}

}  // namespace
