/*
 * Tests images from the stored fill amount through content loading to the triangles that get
 * drawn. The geometry tests do not compare vertex lists: two helpers reduce the triangles to a
 * signed area and a centroid, which together show how much is covered and where. That leaves the
 * triangulation free to change as long as the covered shape stays the same. The sliced test is
 * stricter and also relies on the order of the first vertices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/ui/image.h"
#include "engine/ui/image_geometry.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite_painter.h"
#include "tests/engine/content_fixture.h"
#include "tests/engine/ui_fixture.h"

namespace {

// The limit holds for plain assignment as well as for the setter. NaN needs its own row:
// comparisons with it are false, so an ordinary clamp could let it through, and it has to read
// back as 0.
TEST(UiImage, FillAmountStaysWithinZeroAndOne) {
    const std::pair<float, float> cases[] = {{0.3f, 0.3f},
                                             {-0.5f, 0.0f},
                                             {1.5f, 1.0f},
                                             {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                                             {1.0f, 1.0f}};
    for (const auto& [given, held] : cases) {
        SCOPED_TRACE(given);
        engine::Image image;
        image.fillAmount = given;
        EXPECT_FLOAT_EQ(image.fillAmount, held);
        image.SetFillAmount(given);
        EXPECT_FLOAT_EQ(image.fillAmount, held);
    }
}

// Content is stricter than code: 1.5 assigned at run time is held at 1, but the same number in a
// file is an error.
TEST(UiImage, ContentFillAmountOutsideTheRangeFailsTheLoad) {
    testing_support::TempContent files;
    files.Write("scenes/Main.json", R"({"objects": []})");
    engine::ContentLibrary lib(files.dir());
    // The fill is passed as text and pasted into the JSON. The name bar.json is just the label
    // that errors report; no such file is written.
    auto build = [&](const char* fill) {
        const std::string text =
            std::string(R"({"name": "Bar", "components": [{"type": "Image", "fillAmount": )") + fill +
            R"(, "fillMethod": "Radial360", "sprite": "ui:bar_fill"}]})";
        return lib.BuildObject(nlohmann::json::parse(text), "bar.json");
    };
    auto bar = build("0.25");
    auto* image = bar->GetComponent<engine::Image>();
    EXPECT_FLOAT_EQ(image->fillAmount, 0.25f);
    EXPECT_EQ(image->fillMethod, engine::FillMethod::Radial360);
    ASSERT_NE(image->sprite, nullptr);
    EXPECT_EQ(image->sprite->id, "ui:bar_fill");
    try {
        build("1.5");
        // Reached only if the bad value loads without an exception.
        FAIL() << "a fill of 1.5 loaded";
    } catch (const engine::ContentError& e) {
        EXPECT_NE(
            std::string(e.what()).find("bar.json at /components/0/fillAmount: expected a number from 0 to 1"),
            std::string::npos)
            << e.what();
    }
}

TEST(UiImage, NativeSizeIsTheSpritesPixelSize) {
    engine::Engine e;
    testing_support::UiBuilder ui(e);
    // Anchors start apart on both axes, so the test can tell whether taking the native size pulls
    // them together.
    auto& o = ui.AddRect(ui.AddCanvas(), "icon", {{0.2f, 0.3f}, {0.8f, 0.9f}, {0, 0}, {5, 5}});
    auto& image = o.AddComponent<engine::Image>();
    auto* rt = o.GetComponent<engine::RectTransform>();

    image.SetNativeSize();  // no sprite: nothing changes
    EXPECT_EQ(rt->sizeDelta, glm::vec2(5, 5));

    image.sprite = engine::MakeSprite("ui:weapon_sword");
    image.SetNativeSize();
    // With both anchors on one point the parent's size no longer counts, so sizeDelta alone gives
    // the 128 x 128 checked below.
    EXPECT_EQ(rt->anchorMax, rt->anchorMin);
    EXPECT_EQ(rt->sizeDelta, glm::vec2(128, 128));
    EXPECT_EQ(rt->RectSize(testing_support::kScreen), glm::vec2(128, 128));
}

// Takes a plain triangle list, three vertices each, and gives 0 for an empty one. Triangles wound
// clockwise subtract, so a wrong winding shows up as a wrong area.
float Area(const std::vector<engine::ImageVertex>& v) {
    float a = 0.0f;
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        const glm::vec2 p = v[i + 1].position - v[i].position, q = v[i + 2].position - v[i].position;
        a += 0.5f * (p.x * q.y - p.y * q.x);  // signed: counter-clockwise counts positive
    }
    return a;
}

// Averages the triangles' centres weighted by area, so the result does not depend on how the shape
// is cut up. Winding is ignored here. No area gives the origin, which avoids dividing by zero.
glm::vec2 Centroid(const std::vector<engine::ImageVertex>& v) {
    glm::vec2 sum(0.0f);
    float total = 0.0f;
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        const glm::vec2 p = v[i + 1].position - v[i].position, q = v[i + 2].position - v[i].position;
        const float a = 0.5f * std::abs(p.x * q.y - p.y * q.x);
        sum += a * (v[i].position + v[i + 1].position + v[i + 2].position) / 3.0f;
        total += a;
    }
    return total > 0.0f ? sum / total : glm::vec2(0.0f);
}

TEST(UiImage, FilledImagesCoverTheirShareFromTheOrigin) {
    // A 100 x 100 rect centred on the origin.
    const engine::UiRect rect{{-50, -50}, {50, 50}};
    struct Case {
        const char* name;
        engine::FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        float area;
        glm::vec2 centroid;
    };
    using M = engine::FillMethod;
    // The left strip runs from x = -50 to -25, so its area is 25 * 100 = 2500 and its centre is at
    // -37.5. Clockwise from the bottom goes through the left side first, hence -25 for that half.
    // The corner half turn stops at the diagonal, leaving the triangle (-50, -50), (-50, 50), (50,
    // 50), whose mean is about (-16.7, 16.7).
    const Case cases[] = {
        {"left strip", M::Horizontal, 0, true, 0.25f, 2500, {-37.5f, 0}},
        {"right strip", M::Horizontal, 1, true, 0.25f, 2500, {37.5f, 0}},
        {"top strip", M::Vertical, 1, true, 0.5f, 5000, {0, 25}},
        {"empty", M::Vertical, 0, true, 0.0f, 0, {0, 0}},
        {"radial full", M::Radial360, 0, true, 1.0f, 10000, {0, 0}},
        {"radial half from the bottom, clockwise", M::Radial360, 0, true, 0.5f, 5000, {-25, 0}},
        {"radial half from the bottom, anticlockwise", M::Radial360, 0, false, 0.5f, 5000, {25, 0}},
        {"radial quarter from the top, clockwise", M::Radial360, 2, true, 0.25f, 2500, {25, 25}},
        {"corner quarter turn", M::Radial90, 0, true, 1.0f, 10000, {0, 0}},
        {"corner half turn",
         M::Radial90,
         0,
         true,
         0.5f,
         5000,
         {-50.0f + 100.0f / 3.0f, 50.0f - 100.0f / 3.0f}},
        {"edge half turn", M::Radial180, 0, true, 0.5f, 5000, {-25, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Image image;
        image.type = engine::ImageType::Filled;
        image.fillMethod = c.method;
        image.fillOrigin = c.origin;
        image.fillClockwise = c.clockwise;
        image.fillAmount = c.amount;
        const auto tris = engine::ImageTriangles(image, rect);
        EXPECT_NEAR(Area(tris), c.area, 0.5f);
        // An empty fill has no centre to compare.
        if (c.area > 0.0f) {
            EXPECT_NEAR(Centroid(tris).x, c.centroid.x, 0.5f);
            EXPECT_NEAR(Centroid(tris).y, c.centroid.y, 0.5f);
        }
        for (const auto& v : tris) {
            // A full fill has vertices on the outline itself, so the edges must count as inside.
            EXPECT_TRUE(rect.Contains(v.position));
            // Texture coordinates follow the position (v runs down).
            EXPECT_NEAR(v.uv.x, (v.position.x + 50) / 100, 1e-4f);
            // The top edge, y = 50, maps to 0 and the bottom edge to 1. A partial fill therefore
            // cuts the texture off instead of squeezing it in.
            EXPECT_NEAR(v.uv.y, (50 - v.position.y) / 100, 1e-4f);
        }
    }
}

TEST(UiImage, SlicedImagesKeepTheirBordersAndKeptAspectFitsInside) {
    engine::Image image;
    image.sprite = engine::MakeSprite("ui:panel");  // 64 x 64, borders of 20
    image.type = engine::ImageType::Sliced;
    const auto tris = engine::ImageTriangles(image, {{0, 0}, {300, 100}});
    // Nine pieces of two triangles each, 54 vertices in total.
    EXPECT_EQ(tris.size(), 9u * 6u);
    EXPECT_NEAR(Area(tris), 30000.0f, 0.5f);
    // The bottom-left corner piece keeps its 20 pixels and its corner of the texture.
    EXPECT_EQ(tris[0].position, glm::vec2(0, 0));
    // Index 2 is the corner of the first quad opposite its start, so it marks where the border
    // piece ends.
    EXPECT_EQ(tris[2].position, glm::vec2(20, 20));
    EXPECT_NEAR(tris[2].uv.x, 20.0f / 64.0f, 1e-5f);
    // 20 / 64 is 0.3125, and since v runs down, the top of the bottom border is at 0.6875.
    EXPECT_NEAR(tris[2].uv.y, 1.0f - 20.0f / 64.0f, 1e-5f);

    engine::Image kept;
    kept.sprite = engine::MakeSprite("ui:coin");
    kept.preserveAspect = true;
    const engine::UiRect fit = engine::ImageDrawRect(kept, {{0, 0}, {300, 100}});
    // The square sprite grows to the full height of 100, and the 200 left over in width is split
    // evenly: 100 on each side.
    EXPECT_EQ(fit.min, glm::vec2(100, 0));
    EXPECT_EQ(fit.max, glm::vec2(200, 100));
}

}  // namespace
