/*
 * Checks the sprites that are made in code from an id, and the lookup of fonts by id. Sprites are
 * judged by their alpha values, first over whole pictures and then at chosen pixels, so no
 * reference images are needed. The asset library is tested on top of both: it has to hand out the
 * same sprite again and resolve a font to the same file as the direct call.
 */
#include <gtest/gtest.h>

#include "engine/content/assets.h"
#include "engine/ui/font.h"
#include "engine/ui/sprite_painter.h"

namespace {

TEST(UiSprite, EveryPictureHasItsSizeAndSoftEdges) {
    const std::vector<std::string> ids = engine::SpriteIds();
    for (const char* id :
         {"ui:coin", "ui:lock", "ui:weapon_arrow", "ui:weapon_sword", "ui:weapon_nuke", "ui:weapon_grenade",
          "ui:bar_base", "ui:bar_fill", "ui:white", "ui:panel", "ui:swipe", "ui:crosshair"})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    // Runs over every listed id, so a newly added sprite is checked without changing the test.
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        auto s = engine::MakeSprite(id);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->id, id);
        ASSERT_GT(s->width, 0);
        ASSERT_GT(s->height, 0);
        // Four bytes a pixel; the width is widened first so that the product is computed in
        // size_t.
        ASSERT_EQ(s->pixels.size(), static_cast<size_t>(s->width) * s->height * 4);
        int solid = 0, partial = 0;
        for (int y = 0; y < s->height; ++y)
            for (int x = 0; x < s->width; ++x) {
                const int a = s->At(x, y).a;
                // Alpha from 200 up counts as solid and 1 to 199 as partial. Fully clear pixels
                // count as neither.
                solid += a >= 200;
                partial += a > 0 && a < 200;
            }
        EXPECT_GT(solid, 0);
        // Every shape but the plain white square has antialiased edges.
        if (id != "ui:white") {
            EXPECT_GT(partial, 0);
        }
    }
    EXPECT_EQ(engine::MakeSprite("ui:nothing"), nullptr);
    EXPECT_EQ(engine::MakeSprite("coin"), nullptr);
}

// Probes have to stay away from soft edges: a solid one needs alpha above 200 and a clear one
// exactly 0, so a pixel at 100 would fail either way.
TEST(UiSprite, ShapesAreWhereTheyShouldBe) {
    struct Probe {
        const char* id;
        int x, y;
        bool solid;
    };
    const Probe probes[] = {
        {"ui:coin", 32, 32, true},
        {"ui:coin", 1, 1, false},
        {"ui:coin", 32, 3, true},
        {"ui:lock", 32, 55, true},
        {"ui:lock", 32, 16, true},
        {"ui:lock", 32, 26, false},
        {"ui:lock", 2, 2, false},
        {"ui:crosshair", 32, 32, true},
        {"ui:crosshair", 32, 22, false},
        {"ui:crosshair", 32, 14, true},
        {"ui:crosshair", 2, 2, false},
        {"ui:weapon_sword", 2, 126, false},
        {"ui:weapon_sword", 70, 55, true},
        {"ui:weapon_arrow", 63, 65, true},
        {"ui:weapon_arrow", 110, 110, false},
        {"ui:weapon_grenade", 60, 80, true},
        {"ui:weapon_nuke", 64, 60, true},
        {"ui:weapon_nuke", 4, 124, false},
        {"ui:panel", 32, 32, true},
        {"ui:panel", 0, 0, false},
        {"ui:bar_fill", 32, 16, true},
        {"ui:swipe", 64, 24, true},
        {"ui:swipe", 70, 100, true},
        {"ui:swipe", 4, 124, false},
        {"ui:vignette", 32, 32, false},  // the damage flash leaves the middle of the view clear
        {"ui:vignette", 20, 40, false},
        {"ui:vignette", 0, 0, true},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(::testing::Message() << p.id << " at " << p.x << "," << p.y);
        auto s = engine::MakeSprite(p.id);
        ASSERT_NE(s, nullptr);
        if (p.solid)
            EXPECT_GT(s->At(p.x, p.y).a, 200);
        else
            EXPECT_EQ(s->At(p.x, p.y).a, 0);
    }
    // The coin is gold: more red than blue at its face.
    const glm::u8vec4 face = engine::MakeSprite("ui:coin")->At(32, 40);
    // Adding 100 promotes the byte to int, so the sum cannot wrap at 255.
    EXPECT_GT(face.r, face.b + 100);
}

TEST(UiSprite, AssetLibraryMakesEachSpriteOnce) {
    engine::AssetLibrary assets;
    auto a = assets.Find<engine::Sprite>("ui:coin");
    ASSERT_NE(a, nullptr);
    // Compares the pointers, so an equal but newly made sprite would fail.
    EXPECT_EQ(assets.Find<engine::Sprite>("ui:coin"), a);
    EXPECT_EQ(assets.Find<engine::Sprite>("ui:unknown"), nullptr);
}

// An id is a bare file name without extension; the folder and ".ttf" are added to it. Empty ids,
// ids with path parts and names without a font file all give null.
TEST(UiFont, IdsNameFilesInTheFontFolderOnly) {
    auto bold = engine::MakeFont("DejaVuSans-Bold");
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->file, std::string(engine::kFontFolder) + "DejaVuSans-Bold.ttf");
    EXPECT_EQ(engine::DefaultFont()->id, "DejaVuSans-Bold");
    for (const char* bad :
         {"", "../../../etc/passwd", "sub/DejaVuSans", "C:\\fonts\\x", "NoSuchFontHere", ".."}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(engine::MakeFont(bad), nullptr);
    }
    engine::AssetLibrary assets;
    EXPECT_EQ(assets.Find<engine::Font>("DejaVuSans-Bold")->file, bold->file);
}

}  // namespace
