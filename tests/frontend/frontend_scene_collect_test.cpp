/*
 * Checks what SceneCollector gathers from an engine's objects into a FrameScene: world meshes,
 * lines, the view, and the interface's vertices, draws and textures. The tests build objects in
 * the fixture's engine, collect, and compare the resulting plain data. Interface quads arrive as
 * six vertices each, in drawing order, so the position in the list tells what lies on top. A
 * draw's texture pointer is the key into the scene's texture map.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/media/camera.h"
#include "engine/media/light.h"
#include "engine/media/line_renderer.h"
#include "engine/media/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "frontend/scene_collect.h"

namespace {

// Gathering what a frame shows, without GL.
class FrontendSceneCollect : public ::testing::Test {
  protected:
    // The boxes share one mesh but each gets a material of its own, so a test can change one box's
    // material without touching the others.
    engine::MeshRenderer& AddBox(const std::string& name, glm::vec4 color = glm::vec4(1.0f)) {
        engine::Object& o = engine.CreateObject(name);
        o.AddComponent<engine::MeshFilter>().mesh = box;
        auto& r = o.AddComponent<engine::MeshRenderer>();
        r.material = std::make_shared<engine::Material>(engine::Material::FromColor(color));
        return r;
    }
    // The scene is new on each call while the collector is the fixture's, so repeated calls act
    // like successive frames. The canvas tests rely on the default size for their pixel positions.
    frontend::FrameScene Collect(glm::ivec2 size = {1280, 720}) {
        frontend::FrameScene scene;
        collector.Collect(engine, size, scene);
        return scene;
    }
    engine::Engine engine;
    frontend::SceneCollector collector;
    std::shared_ptr<engine::Mesh> box = std::make_shared<engine::Mesh>(engine::Mesh::Box());
};

TEST_F(FrontendSceneCollect, OnlyActiveObjectsWithEnabledRenderersAreDrawn) {
    AddBox("shown");
    AddBox("hidden").object().SetActive(false);
    AddBox("disabled").SetEnabled(false);
    engine::Object& parent = engine.CreateObject("parent");
    AddBox("child").object().SetParent(&parent);
    parent.SetActive(false);
    engine::Object& noMesh = engine.CreateObject("no mesh");
    noMesh.AddComponent<engine::MeshRenderer>();
    const frontend::FrameScene scene = Collect();
    // Only "shown" is left: the others drop out through their own inactive state, a disabled
    // renderer, an inactive parent, and a missing mesh filter.
    ASSERT_EQ(scene.meshes.size(), 1u);
    EXPECT_EQ(scene.meshes[0].mesh, box.get());
}

TEST_F(FrontendSceneCollect, MaterialsDecideTransparencyAndShadows) {
    AddBox("solid", {1, 0, 0, 1});
    AddBox("faded", {1, 1, 1, 0.4f});  // alpha below 1 shows through even without the flag
    AddBox("glass").material->transparent = true;
    auto& noShadow = AddBox("no shadow");
    noShadow.castShadows = false;
    noShadow.receiveShadows = false;
    const frontend::FrameScene scene = Collect();
    // Meshes come in the order the objects were created, so the indices below follow the AddBox
    // calls.
    ASSERT_EQ(scene.meshes.size(), 4u);
    EXPECT_FALSE(scene.meshes[0].transparent);
    EXPECT_TRUE(scene.meshes[0].castShadows);
    EXPECT_EQ(scene.meshes[0].color, glm::vec4(1, 0, 0, 1));
    EXPECT_TRUE(scene.meshes[1].transparent);
    EXPECT_FALSE(scene.meshes[1].castShadows);  // see-through things cast no shadow
    EXPECT_TRUE(scene.meshes[2].transparent);
    EXPECT_FALSE(scene.meshes[3].castShadows);
    EXPECT_FALSE(scene.meshes[3].receiveShadows);
}

TEST_F(FrontendSceneCollect, CameraAndLightMakeTheView) {
    EXPECT_FALSE(Collect().hasCamera);
    engine::Object& cam = engine.CreateObject("camera");
    cam.transform().localPosition = {0, 5, -10};
    cam.AddComponent<engine::Camera>();
    engine::Object& sun = engine.CreateObject("sun");
    sun.transform().SetEulerAngles({90, 0, 0});  // straight down
    auto& light = sun.AddComponent<engine::DirectionalLight>();
    light.intensity = 2.0f;
    light.color = {1, 1, 1};
    const frontend::FrameScene scene = Collect();
    ASSERT_TRUE(scene.hasCamera);
    EXPECT_EQ(scene.view.cameraPosition, glm::vec3(0, 5, -10));
    // The rotation goes through floating-point trigonometry, so the direction is compared with a
    // tolerance.
    EXPECT_NEAR(scene.view.lightDirection.y, -1.0f, 1e-5f);
    // The view holds colour times intensity: 1 x 2.0 in each channel.
    EXPECT_EQ(scene.view.lightColor, glm::vec3(2.0f));
    // A disabled light gives no light and no shadows.
    light.SetEnabled(false);
    const frontend::FrameScene dark = Collect();
    EXPECT_EQ(dark.view.lightColor, glm::vec3(0.0f));
    EXPECT_FALSE(dark.view.shadows);
}

TEST_F(FrontendSceneCollect, LinesDrawOnlyWhileDrawingIsOn) {
    engine::Object& o = engine.CreateObject("line");
    auto& line = o.AddComponent<engine::LineRenderer>();
    line.points = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}};
    line.width = 0.5f;
    ASSERT_EQ(Collect().lines.size(), 1u);
    EXPECT_EQ(Collect().lines[0].points.size(), 3u);
    // Only the overall width was set, and it has to arrive as the start width.
    EXPECT_FLOAT_EQ(Collect().lines[0].startWidth, 0.5f);
    line.SetEnabled(false);
    EXPECT_TRUE(Collect().lines.empty());
    line.SetEnabled(true);
    line.points.resize(1);  // a single point is no line
    EXPECT_TRUE(Collect().lines.empty());
}

TEST_F(FrontendSceneCollect, LaterSiblingsOfTheCanvasAreOnTop) {
    engine::Object& canvas = engine.CreateObject("canvas");
    canvas.AddComponent<engine::Canvas>();
    // Children are added behind their earlier siblings, so the order of the calls is the drawing
    // order until a sibling is moved.
    auto addImage = [&](const std::string& name, glm::vec4 color) -> engine::Object& {
        engine::Object& o = canvas.AddChild(name);
        auto& rt = o.AddComponent<engine::RectTransform>();
        rt.sizeDelta = {200, 100};
        o.AddComponent<engine::Image>().color = color;
        return o;
    };
    engine::Object& red = addImage("red", {1, 0, 0, 1});
    addImage("blue", {0, 0, 1, 1});
    addImage("gone", {0, 1, 0, 1}).SetActive(false);
    frontend::FrameScene scene = Collect();
    ASSERT_EQ(scene.ui.vertices().size(), 12u);  // two quads
    EXPECT_EQ(scene.ui.vertices().front().color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(scene.ui.vertices().back().color, glm::vec4(0, 0, 1, 1));
    // Centred on a 1280x720 screen at the canvas's own resolution.
    glm::vec2 lo(1e9f), hi(-1e9f);
    // The first six vertices are the red image's quad, as it is the first sibling.
    for (int i = 0; i < 6; ++i) {
        lo = glm::min(lo, scene.ui.vertices()[i].position);
        hi = glm::max(hi, scene.ui.vertices()[i].position);
    }
    // A 200 x 100 rectangle around (640, 360) starts at 640 - 100 = 540 and 360 - 50 = 310, and
    // ends at (740, 410).
    EXPECT_EQ(lo, glm::vec2(540, 310));
    EXPECT_EQ(hi, glm::vec2(740, 410));
    // Moving red last puts it on top.
    red.SetAsLastSibling();
    scene = Collect();
    EXPECT_EQ(scene.ui.vertices().back().color, glm::vec4(1, 0, 0, 1));
}

TEST_F(FrontendSceneCollect, FilledImagesShowTheirShare) {
    engine::Object& canvas = engine.CreateObject("canvas");
    canvas.AddComponent<engine::Canvas>();
    engine::Object& bar = canvas.AddChild("bar");
    bar.AddComponent<engine::RectTransform>().sizeDelta = {400, 20};
    auto& image = bar.AddComponent<engine::Image>();
    image.type = engine::ImageType::Filled;
    image.fillAmount = 0.25f;
    // Measures the horizontal extent of all interface vertices. No vertices count as 0, so a zero
    // fill passes whether it gives no quad or one without width.
    auto width = [&] {
        const frontend::FrameScene scene = Collect();
        float lo = 1e9f, hi = -1e9f;
        for (const auto& v : scene.ui.vertices()) {
            lo = std::min(lo, v.position.x);
            hi = std::max(hi, v.position.x);
        }
        return scene.ui.vertices().empty() ? 0.0f : hi - lo;
    };
    // A quarter of the 400-wide bar is 100.
    EXPECT_FLOAT_EQ(width(), 100.0f);
    image.fillAmount = 1.0f;
    EXPECT_FLOAT_EQ(width(), 400.0f);
    image.fillAmount = 0.0f;
    EXPECT_FLOAT_EQ(width(), 0.0f);
}

TEST_F(FrontendSceneCollect, SpritesOfOneColourDrawAsThatColourAlone) {
    engine::Object& canvas = engine.CreateObject("canvas");
    canvas.AddComponent<engine::Canvas>();
    engine::Object& tint = canvas.AddChild("tint");
    tint.AddComponent<engine::RectTransform>().sizeDelta = {300, 200};
    auto& image = tint.AddComponent<engine::Image>();
    image.color = {0.5f, 1.0f, 1.0f, 0.8f};
    // Builds a 2 x 2 RGBA sprite, so four texels must be passed to match its width and height.
    auto sprite = [](std::vector<glm::u8vec4> texels) {
        auto s = std::make_shared<engine::Sprite>();
        s->width = 2;
        s->height = 2;
        for (glm::u8vec4 t : texels) s->pixels.insert(s->pixels.end(), {t.r, t.g, t.b, t.a});
        return s;
    };
    const glm::u8vec4 white(255), red(255, 0, 0, 255), halfBlue(0, 0, 255, 128), clear(0);
    struct Case {
        const char* name;
        std::shared_ptr<engine::Sprite> sprite;
        bool textured;
        glm::vec4 color;  // of the vertices; alpha 0: nothing drawn
    };
    // When all texels agree, the sprite's colour is multiplied into the vertices and no texture is
    // used. For "one colour" the tint (0.5, 1, 1, 0.8) times (0, 0, 1, 128/255) gives (0, 0, 1,
    // about 0.40). A difference in one texel, even by 1 in alpha, keeps the texture, and the
    // vertices then carry the tint alone.
    const Case cases[] = {
        {"white", sprite({white, white, white, white}), false, {0.5f, 1.0f, 1.0f, 0.8f}},
        {"one colour",
         sprite({halfBlue, halfBlue, halfBlue, halfBlue}),
         false,
         {0.0f, 0.0f, 1.0f, 0.8f * 128 / 255}},
        {"clear", sprite({clear, clear, clear, clear}), false, glm::vec4(0.0f)},
        {"one texel differs", sprite({white, white, white, red}), true, {0.5f, 1.0f, 1.0f, 0.8f}},
        {"alpha differs",
         sprite({white, white, white, glm::u8vec4(255, 255, 255, 254)}),
         true,
         {0.5f, 1.0f, 1.0f, 0.8f}},
    };
    // One image is given each sprite in turn, so the collector must follow the change. The table
    // keeps the sprites alive, so their addresses stay distinct as texture keys.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image.sprite = c.sprite;
        const frontend::FrameScene scene = Collect();
        // A fully clear sprite brings the alpha to 0.8 x 0 = 0, and then there is no draw to
        // inspect.
        if (c.color.a == 0.0f) {
            EXPECT_TRUE(scene.ui.empty());
            continue;
        }
        ASSERT_EQ(scene.ui.draws().size(), 1u);
        // A null texture marks a draw in plain vertex colours; such a sprite must not appear in
        // the texture map either.
        EXPECT_EQ(scene.ui.draws()[0].texture, c.textured ? c.sprite.get() : nullptr);
        EXPECT_EQ(scene.textures.count(c.sprite.get()), c.textured ? 1u : 0u);
        for (const frontend::UiVertex& v : scene.ui.vertices())
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(v.color[i], c.color[i], 1e-6f);
    }
}

TEST_F(FrontendSceneCollect, TextsBecomeGlyphQuadsOverTheAtlas) {
    engine::Object& canvas = engine.CreateObject("canvas");
    canvas.AddComponent<engine::Canvas>();
    engine::Object& label = canvas.AddChild("label");
    label.AddComponent<engine::RectTransform>().sizeDelta = {600, 60};
    auto& text = label.AddComponent<engine::Text>();
    text.text = "Hi there";
    text.color = {1.0f, 0.9f, 0.2f, 0.5f};
    // Without a rim this gives the baseline whose letter positions and atlas the later steps
    // compare with.
    text.outlineWidth = 0.0f;
    const frontend::FrameScene plain = Collect();
    if (plain.ui.empty()) GTEST_SKIP() << "no font available (install fonts-dejavu-core)";
    // "Hi there" has seven visible letters, at six vertices each: 42.
    constexpr size_t kLetters = 7u * 6u;  // the space has no quad
    EXPECT_EQ(plain.ui.vertices().size(), kLetters);
    ASSERT_EQ(plain.ui.draws().size(), 1u);
    const void* atlas = plain.ui.draws()[0].texture;
    ASSERT_TRUE(plain.textures.count(atlas));
    EXPECT_EQ(plain.textures.at(atlas).channels, 1);

    // With a rim, a quad around each letter in the rim colour comes first, over a coverage
    // texture of the rim's own and faded with the text; the letters come last, where they were.
    text.outlineWidth = 0.1f;
    text.outlineColor = {0.0f, 0.0f, 0.1f, 1.0f};
    const frontend::FrameScene baked = Collect();
    const auto& b = baked.ui.vertices();
    // 42 rim vertices are followed by 42 letter vertices, in two draws because their textures
    // differ.
    ASSERT_EQ(b.size(), 2 * kLetters);
    ASSERT_EQ(baked.ui.draws().size(), 2u);
    const void* rimTexture = baked.ui.draws()[0].texture;
    EXPECT_NE(rimTexture, atlas);
    EXPECT_EQ(baked.ui.draws()[1].texture, atlas);
    ASSERT_TRUE(baked.textures.count(rimTexture));
    EXPECT_EQ(baked.textures.at(rimTexture).channels, 1);
    auto bounds = [](const frontend::UiVertex* q) {
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (int i = 0; i < 6; ++i) {
            lo = glm::min(lo, q[i].position);
            hi = glm::max(hi, q[i].position);
        }
        return std::make_pair(lo, hi);
    };
    // The outline width is a share of the font size, so it is turned into a length here before
    // comparing positions.
    const float width = 0.1f * text.fontSize;
    for (size_t i = 0; i < kLetters; i += 6) {
        // Rim quad and letter quad number i belong to the same letter, as both lists keep the
        // text's order.
        const auto [rimLo, rimHi] = bounds(&b[i]);
        const auto [letterLo, letterHi] = bounds(&plain.ui.vertices()[i]);
        // With the centres together, the rim quad reaches equally far on both sides, so checking
        // the low edges below is enough.
        EXPECT_NEAR(glm::distance((rimLo + rimHi) * 0.5f, (letterLo + letterHi) * 0.5f), 0.0f, 0.01f);
        // The quad must leave room for the whole rim, and may add up to half the rim's width as
        // margin.
        EXPECT_GE(letterLo.x - rimLo.x, width);
        EXPECT_LE(letterLo.x - rimLo.x, width * 1.5f);
        EXPECT_GE(letterLo.y - rimLo.y, width);
        EXPECT_LE(letterLo.y - rimLo.y, width * 1.5f);
        for (size_t k = i; k < i + 6; ++k) {
            // The rim's own alpha of 1.0 times the text's 0.5 gives 0.5.
            EXPECT_EQ(b[k].color, glm::vec4(0.0f, 0.0f, 0.1f, 0.5f));
            EXPECT_EQ(b[k + kLetters].color, text.color);
            EXPECT_EQ(b[k + kLetters].position, plain.ui.vertices()[k].position);
        }
    }

    // A rim too wide to bake has the letters stamped around their place, faded with the text,
    // in the atlas's one draw under the letters.
    text.outlineWidth = 0.5f;
    const frontend::FrameScene rimmed = Collect();
    const auto& v = rimmed.ui.vertices();
    ASSERT_GT(v.size(), kLetters * 4);
    // The list is made of whole copies of the text. More than four copies, the last being the
    // letters themselves, means at least four stamps for the rim.
    ASSERT_EQ(v.size() % kLetters, 0u);
    ASSERT_EQ(rimmed.ui.draws().size(), 1u);
    // Index of the first vertex of the real letters; everything before it belongs to the rim.
    const size_t letters = v.size() - kLetters;
    glm::vec2 rimCentre(0.0f), letterCentre(0.0f);
    float reach = 0.0f;
    for (size_t i = 0; i < v.size(); ++i) {
        if (i < letters) {
            EXPECT_EQ(glm::vec3(v[i].color), glm::vec3(0.0f, 0.0f, 0.1f));
            EXPECT_LE(v[i].color.a, 0.5f);
            EXPECT_GT(v[i].color.a, 0.0f);
            rimCentre += v[i].position;
            // The remainder finds the same corner of the same letter in the plain text, so d is
            // how far this stamp was shifted.
            const glm::vec2 d = v[i].position - plain.ui.vertices()[i % kLetters].position;
            reach = std::max(reach, glm::length(d));
        } else {
            EXPECT_EQ(v[i].color, text.color);
            EXPECT_EQ(v[i].position, plain.ui.vertices()[i - letters].position);
            letterCentre += v[i].position;
        }
    }
    rimCentre /= static_cast<float>(letters);
    letterCentre /= static_cast<float>(kLetters);
    // Equal averages show that the stamps are balanced around the letters and do not lean to one
    // side.
    EXPECT_NEAR(glm::distance(rimCentre, letterCentre), 0.0f, 0.1f);
    // The furthest stamp sits the full outline width away: half the font size.
    EXPECT_NEAR(reach, 0.5f * text.fontSize, 0.05f);
}

}  // namespace
