/*
 * Checks the generated textures found by id and the materials that refer to them. The pictures are
 * judged by brightness statistics rather than by stored pixels: mean, spread, and the step between
 * neighbouring columns or rows. A pattern may therefore change as long as it stays light, grainy
 * and seamless.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/media/material.h"
#include "engine/media/texture.h"

namespace {

// The weights add up to 1, so white gives 1.0; alpha plays no part.
float Luma(glm::u8vec4 c) {
    return (0.3f * c.r + 0.59f * c.g + 0.11f * c.b) / 255.0f;
}

// Mean brightness step between columns a and b, or rows a and b.
float Step(const engine::Texture& t, int a, int b, bool columns) {
    const int n = columns ? t.height : t.width;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += columns ? std::abs(Luma(t.At(a, i)) - Luma(t.At(b, i)))
                       : std::abs(Luma(t.At(i, a)) - Luma(t.At(i, b)));
    return sum / static_cast<float>(n);
}

// Each picture is grain around white that the material's colour shows through, it tiles
// without a seam, and it is made once.
TEST(Texture, ProceduralPicturesTileAndKeepTheMaterialColour) {
    for (const char* id : {"tex:grass", "tex:stone", "tex:sand", "tex:wood", "tex:roof"}) {
        SCOPED_TRACE(id);
        const auto t = engine::MakeTexture(id);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->id, id);
        ASSERT_EQ(t->pixels.size(), static_cast<size_t>(t->width) * t->height * 4);
        EXPECT_GT(t->tileSize, 0.0f);
        // Compares pointers: a second request must return the same object, not an equal copy.
        EXPECT_EQ(engine::MakeTexture(id), t);
        double sum = 0.0, squares = 0.0;
        for (int y = 0; y < t->height; ++y)
            for (int x = 0; x < t->width; ++x) {
                const float l = Luma(t->At(x, y));
                sum += l;
                squares += l * l;
            }
        const double n = static_cast<double>(t->width) * t->height;
        // The spread is the standard deviation, the root of the mean square less the squared mean;
        // a single flat colour would give about 0.
        const double mean = sum / n, spread = std::sqrt(squares / n - mean * mean);
        EXPECT_GT(mean, 0.6);
        EXPECT_LT(mean, 1.0);
        EXPECT_GT(spread, 0.02);  // not flat
        // Across the wrap the picture steps no more than across its sharpest edge inside.
        for (bool columns : {true, false}) {
            SCOPED_TRACE(columns ? "columns" : "rows");
            const int last = (columns ? t->width : t->height) - 1;
            float sharpest = 0.0f;
            for (int i = 0; i < last; ++i) sharpest = std::max(sharpest, Step(*t, i, i + 1, columns));
            // The last column or row is next to the first when tiled, so a seam would show as a
            // step larger than those inside; 5 percent is left as slack.
            EXPECT_LE(Step(*t, last, 0, columns), sharpest * 1.05f);
        }
        // At wraps coordinates, so -1 reads the last column.
        EXPECT_EQ(t->At(-1, 0), t->At(t->width - 1, 0));
    }
    // An unknown name after the prefix and a known name without it both give null.
    EXPECT_EQ(engine::MakeTexture("tex:nothing"), nullptr);
    EXPECT_EQ(engine::MakeTexture("grass"), nullptr);
}

TEST(Texture, NamedSceneryMaterialsCarryTheirTexture) {
    struct Case {
        const char* material;
        const char* texture;
    };
    for (const Case& c :
         {Case{"grass", "tex:grass"}, Case{"stone", "tex:stone"}, Case{"sand", "tex:sand"},
          Case{"wood", "tex:wood"}, Case{"roof", "tex:roof"}, Case{"red", ""}, Case{"color:#6bae4a", ""}}) {
        SCOPED_TRACE(c.material);
        const auto m = engine::MakeMaterial(c.material);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->texture, c.texture);
        // Pointer equality again: the material must share the object MakeTexture returns.
        EXPECT_EQ(m->image, *c.texture ? engine::MakeTexture(c.texture) : nullptr);
    }
}

}  // namespace
