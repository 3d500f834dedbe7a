#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "frontend/glyph_atlas.h"
#include "frontend/glyph_rim.h"

namespace {

using frontend::GlyphQuad;
using frontend::HAlign;
using frontend::TextLayoutOptions;
using frontend::VAlign;

class FrontendGlyphLayout : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (std::filesystem::exists(frontend::kDefaultFontFile))
            atlas_ = frontend::GlyphAtlas::Load().release();
    }
    static void TearDownTestSuite() {
        delete atlas_;
        atlas_ = nullptr;
    }
    void SetUp() override {
        if (!atlas_)
            GTEST_SKIP() << "no font at " << frontend::kDefaultFontFile << " (install fonts-dejavu-core)";
    }
    static glm::vec2 Min(const std::vector<GlyphQuad>& q) {
        glm::vec2 m(1e9f);
        for (const auto& g : q) m = glm::min(m, g.p0);
        return m;
    }
    static glm::vec2 Max(const std::vector<GlyphQuad>& q) {
        glm::vec2 m(-1e9f);
        for (const auto& g : q) m = glm::max(m, g.p1);
        return m;
    }
    // Distinct baselines, read from the bottoms of the capital letters' quads.
    static size_t Lines(const std::vector<GlyphQuad>& q) {
        std::vector<float> bottoms;
        for (const auto& g : q) bottoms.push_back(std::round(g.p0.y));
        std::sort(bottoms.begin(), bottoms.end());
        return static_cast<size_t>(std::unique(bottoms.begin(), bottoms.end()) - bottoms.begin());
    }
    static frontend::GlyphAtlas* atlas_;
};
frontend::GlyphAtlas* FrontendGlyphLayout::atlas_ = nullptr;

TEST_F(FrontendGlyphLayout, AtlasHoldsAsciiAndLatin1) {
    EXPECT_GT(atlas_->Find('A').advance, 0.0f);
    EXPECT_GT(atlas_->Find(0xE9).advance, 0.0f);  // é
    // A code point the atlas lacks draws as '?'.
    EXPECT_EQ(atlas_->Find(0x4E2D).advance, atlas_->Find('?').advance);
    EXPECT_EQ(atlas_->pixels().size(), static_cast<size_t>(atlas_->width() * atlas_->height()));
    EXPECT_TRUE(
        std::any_of(atlas_->pixels().begin(), atlas_->pixels().end(), [](uint8_t p) { return p > 200; }));
}

TEST_F(FrontendGlyphLayout, HorizontalAlignmentPlacesTheLineInTheBox) {
    struct Case {
        HAlign align;
        const char* name;
    };
    const Case cases[] = {{HAlign::Left, "left"}, {HAlign::Center, "centre"}, {HAlign::Right, "right"}};
    TextLayoutOptions o;
    o.fontSize = 20.0f;
    o.box = {400.0f, 40.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        o.horizontal = c.align;
        const auto quads = frontend::LayoutText(*atlas_, "HOLD", o);
        ASSERT_EQ(quads.size(), 4u);
        const float left = Min(quads).x, right = Max(quads).x;
        const float leftGap = left, rightGap = o.box.x - right;
        if (c.align == HAlign::Left) {
            EXPECT_LT(leftGap, 3.0f);
        } else if (c.align == HAlign::Right) {
            EXPECT_LT(rightGap, 3.0f);
        } else {
            EXPECT_NEAR(leftGap, rightGap, 3.0f);
        }
    }
}

TEST_F(FrontendGlyphLayout, VerticalAlignmentAndFontSize) {
    TextLayoutOptions o;
    o.box = {400.0f, 200.0f};
    o.fontSize = 40.0f;
    o.vertical = VAlign::Top;
    const auto top = frontend::LayoutText(*atlas_, "H", o);
    o.vertical = VAlign::Bottom;
    const auto bottom = frontend::LayoutText(*atlas_, "H", o);
    o.vertical = VAlign::Middle;
    const auto middle = frontend::LayoutText(*atlas_, "H", o);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_GT(Min(top).y, 150.0f);
    EXPECT_LT(Min(bottom).y, 20.0f);
    EXPECT_NEAR((Min(middle).y + Max(middle).y) * 0.5f, 100.0f, 8.0f);
    // A capital H is a little under three quarters of the line height.
    const float h = Max(top).y - Min(top).y;
    EXPECT_GT(h, 0.6f * o.fontSize);
    EXPECT_LT(h, 0.85f * o.fontSize);
    o.fontSize = 80.0f;
    const auto big = frontend::LayoutText(*atlas_, "H", o);
    EXPECT_NEAR(Max(big).y - Min(big).y, 2.0f * h, 2.0f);
}

TEST_F(FrontendGlyphLayout, LinesBreakAtNewlinesAndWrapAtSpaces) {
    TextLayoutOptions o;
    o.fontSize = 20.0f;
    o.box = {1000.0f, 200.0f};
    EXPECT_EQ(Lines(frontend::LayoutText(*atlas_, "AAA BBB EEE", o)), 1u);
    EXPECT_EQ(Lines(frontend::LayoutText(*atlas_, "AAA\nBBB\nEEE", o)), 3u);
    // Too narrow for two words: each word gets its line, and no glyph leaves the box.
    o.box.x = 60.0f;
    const auto wrapped = frontend::LayoutText(*atlas_, "AAA BBB EEE", o);
    EXPECT_EQ(wrapped.size(), 9u);
    EXPECT_EQ(Lines(wrapped), 3u);
    EXPECT_LE(Max(wrapped).x, 60.5f);
    // Without wrapping the line runs on.
    o.wrap = false;
    EXPECT_EQ(Lines(frontend::LayoutText(*atlas_, "AAA BBB EEE", o)), 1u);
    // A single word longer than the box stays whole on its line.
    o.wrap = true;
    EXPECT_EQ(Lines(frontend::LayoutText(*atlas_, "HHHHHHHHHH", o)), 1u);
}

TEST_F(FrontendGlyphLayout, NothingToDraw) {
    TextLayoutOptions o;
    EXPECT_TRUE(frontend::LayoutText(*atlas_, "", o).empty());
    EXPECT_TRUE(frontend::LayoutText(*atlas_, "   ", o).empty());
    o.fontSize = 0.0f;
    EXPECT_TRUE(frontend::LayoutText(*atlas_, "Text", o).empty());
}

// The baked rim of a plain bar ('I'): across the bar's middle row it must reach the rim's width on
// both sides, no further, at the strength of a stamp or more, whatever the radius.
TEST_F(FrontendGlyphLayout, BakedRimReachesItsWidthAroundTheLetter) {
    TextLayoutOptions o;
    o.fontSize = atlas_->bakeHeight();  // local units are bake pixels
    o.box = {200.0f, 100.0f};
    const auto quads = frontend::LayoutText(*atlas_, "I", o);
    ASSERT_EQ(quads.size(), 1u);
    const GlyphQuad& letter = quads[0];
    // Coverage of a texture at a local point, through the quad that maps it.
    auto at = [](const std::vector<uint8_t>& pixels, int width, int height, const GlyphQuad& q, glm::vec2 p) {
        const glm::vec2 t = (p - q.p0) / (q.p1 - q.p0);
        const glm::vec2 uv = glm::mix(q.uv0, q.uv1, t);
        const int x = std::clamp(static_cast<int>(uv.x * static_cast<float>(width)), 0, width - 1);
        const int y = std::clamp(static_cast<int>(uv.y * static_cast<float>(height)), 0, height - 1);
        return pixels[static_cast<size_t>(y) * width + x] / 255.0f;
    };
    const float middle = (letter.p0.y + letter.p1.y) * 0.5f;
    // The bar's edges in local units, where the letter's coverage crosses one half.
    float left = letter.p1.x, right = letter.p0.x;
    for (float x = letter.p0.x; x <= letter.p1.x; x += 0.05f)
        if (at(atlas_->pixels(), atlas_->width(), atlas_->height(), letter, {x, middle}) >= 0.5f) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    ASSERT_LT(left, right);
    const float texel = (letter.p1.x - letter.p0.x) /
                        ((letter.uv1.x - letter.uv0.x) * static_cast<float>(atlas_->width()));  // local units
    const float stamp = 0.5f;
    for (float radius : {2.0f, 3.84f, 7.5f}) {  // bake pixels, local units at this size
        SCOPED_TRACE(radius);
        frontend::GlyphRim rim(*atlas_, radius, stamp);
        const uint64_t before = rim.version();
        const GlyphQuad around = rim.Around(letter);
        EXPECT_GT(rim.version(), before);  // baked on first use
        // Grown by the rim on every side, about the letter's centre.
        EXPECT_LE(around.p1.x - letter.p1.x, radius + 3.0f * texel);
        EXPECT_GE(around.p1.x - letter.p1.x, radius);
        EXPECT_NEAR(around.p0.x - letter.p0.x, -(around.p1.x - letter.p1.x), 1e-3f);
        EXPECT_GE(around.p1.y - letter.p1.y, radius);
        EXPECT_NEAR(around.p0.y - letter.p0.y, -(around.p1.y - letter.p1.y), 1e-3f);
        auto rimAt = [&](float x) {
            return at(rim.pixels(), rim.width(), rim.height(), around, {x, middle});
        };
        const float slack = 2.0f * texel;
        for (float d = slack; d < radius - slack; d += texel) {
            EXPECT_GE(rimAt(left - d), stamp * 0.9f) << "left, " << d << " out";
            EXPECT_GE(rimAt(right + d), stamp * 0.9f) << "right, " << d << " out";
        }
        EXPECT_EQ(rimAt(left - radius - slack), 0.0f);
        EXPECT_EQ(rimAt(right + radius + slack), 0.0f);
        // Asked again, the glyph is not baked twice.
        const uint64_t baked = rim.version();
        rim.Around(letter);
        EXPECT_EQ(rim.version(), baked);
    }
}

TEST(FrontendGlyphAtlas, BadFontFilesGiveNoAtlas) {
    EXPECT_EQ(frontend::GlyphAtlas::Load("/nonexistent/font.ttf"), nullptr);
    const auto notAFont = std::filesystem::path(::testing::TempDir()) / "not_a_font.ttf";
    { std::ofstream(notAFont) << "this is not a font"; }
    EXPECT_EQ(frontend::GlyphAtlas::Load(notAFont), nullptr);
    EXPECT_EQ(frontend::GlyphAtlas::Load(frontend::kDefaultFontFile, -3.0f), nullptr);
}

TEST(FrontendUtf8, DecodesAndReplacesMalformedBytes) {
    struct Case {
        std::string text;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"Ab", {'A', 'b'}},
        {"\xC3\xA9", {0xE9}},                     // é
        {"\xE2\x82\xAC", {0x20AC}},               // €
        {"\xF0\x9F\x98\x80", {0x1F600}},          // four bytes
        {"\xC3", {0xFFFD}},                       // cut short
        {"\xE2\x28\xA1", {0xFFFD, '(', 0xFFFD}},  // bad continuation
        {"\xFF"
         "A",
         {0xFFFD, 'A'}},
    };
    for (const Case& c : cases) EXPECT_EQ(frontend::DecodeUtf8(c.text), c.expected) << c.text;
}

}  // namespace
