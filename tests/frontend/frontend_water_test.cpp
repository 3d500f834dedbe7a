/*
 * Checks water from the material id through to rendered pixels. The id decides whether a material
 * has waves, the collector carries the waves and the engine's clock into the FrameScene, and an
 * offscreen render shows the surface changing between two moments. The fixture supplies the
 * camera, sun, water and box, and RunFrame moves the clock on. The pixel test needs an EGL device
 * and is skipped without one.
 */
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/media/camera.h"
#include "engine/media/light.h"
#include "engine/media/material.h"
#include "engine/media/renderer.h"
#include "frontend/desktop.h"
#include "frontend/scene_collect.h"

namespace {

TEST(FrontendWater, WaterMaterialsAreSeeThroughAndMove) {
    const struct {
        const char* id;
        bool waves;
    } cases[] = {{"water", true},
                 {"water:#2a7fa0", true},
                 {"water:#2a7fa0c0", true},
                 {"blue", false},
                 {"color:#3d8fd6b3", false}};
    for (const auto& c : cases) {
        auto m = engine::MakeMaterial(c.id);
        ASSERT_NE(m, nullptr) << c.id;
        // A waves value above zero is what sets water apart; the plain colour ids must leave it at
        // zero.
        EXPECT_EQ(m->waves > 0.0f, c.waves) << c.id;
        if (c.waves) {
            EXPECT_TRUE(m->transparent) << c.id << ": water is drawn blended whatever its alpha";
        }
    }
    // 'z' is no hex digit, and a bad colour gives null rather than water in a default colour.
    EXPECT_EQ(engine::MakeMaterial("water:#zz0000"), nullptr);
}

// A camera over a wide water surface that fills the lower part of the view, with a box standing
// in the sky part above it.
class WaterScene : public ::testing::Test {
  protected:
    // The water is created before the box, and the collecting test relies on that order: index 0
    // is the water and index 1 the box.
    void SetUp() override {
        engine::Object& cam = engine.CreateObject("camera");
        cam.transform().localPosition = {0, 4, -10};
        cam.transform().SetEulerAngles({12, 0, 0});
        cam.AddComponent<engine::Camera>();
        engine::Object& sun = engine.CreateObject("sun");
        sun.transform().SetEulerAngles({40, 20, 0});
        sun.AddComponent<engine::DirectionalLight>();

        engine::Object& water = engine.CreateObject("water");
        water.transform().localScale = {80, 1, 80};
        water.AddComponent<engine::MeshFilter>().mesh = engine::MakePrimitiveMesh("plane");
        surface = &water.AddComponent<engine::MeshRenderer>();
        surface->material = engine::MakeMaterial("water");
        surface->castShadows = false;

        engine::Object& box = engine.CreateObject("box");
        box.transform().localPosition = {0, 7, 10};
        box.transform().localScale = {4, 3, 1};
        box.AddComponent<engine::MeshFilter>().mesh = engine::MakePrimitiveMesh("box");
        box.AddComponent<engine::MeshRenderer>().material = engine::MakeMaterial("red");
    }
    engine::Engine engine;
    // Points at a component that belongs to the engine above, so it must not be used beyond the
    // engine's life.
    engine::MeshRenderer* surface = nullptr;
};

TEST_F(WaterScene, TheSurfaceIsCollectedWithItsWavesAndTheFramesTime) {
    frontend::SceneCollector collector;
    for (int i = 0; i < 30; ++i) engine.RunFrame();
    frontend::FrameScene scene;
    collector.Collect(engine, {640, 360}, scene);
    ASSERT_EQ(scene.meshes.size(), 2u);
    EXPECT_FLOAT_EQ(scene.meshes[0].waves, surface->material->waves);
    EXPECT_TRUE(scene.meshes[0].transparent);
    EXPECT_FALSE(scene.meshes[0].castShadows);
    EXPECT_EQ(scene.meshes[1].waves, 0.0f);
    EXPECT_FLOAT_EQ(scene.view.time, static_cast<float>(engine.time().now));
    // Thirty frames at 60 a second make about 0.5 s, so the bound shows that the clock really ran.
    EXPECT_GT(scene.view.time, 0.4f);
}

// The RGB of pixel (x, y) counted from the top-left of a bottom-up RGBA image.
glm::ivec3 At(const std::vector<uint8_t>& rgba, int width, int height, int x, int y) {
    // Row y from the top is stored as row height - 1 - y: in an image 180 high, y = 0 reads row
    // 179. Each pixel takes four bytes.
    const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

TEST_F(WaterScene, TheSurfaceMovesOverTimeAndNothingElseDoes) {
    constexpr int kW = 320, kH = 180;
    auto renderer = frontend::OffscreenRenderer::Create(kW, kH);
    if (!renderer)
        GTEST_SKIP() << "no EGL device for offscreen rendering (install libegl-mesa0 and libgl1-mesa-dri)";
    engine.RunFrame();
    const std::vector<uint8_t> before = renderer->Render(engine);
    for (int i = 0; i < 45; ++i) engine.RunFrame();
    const std::vector<uint8_t> after = renderer->Render(engine);
    ASSERT_EQ(before.size(), after.size());

    // Rows near the top see sky and the box; rows near the bottom see the water.
    auto changed = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < kW; ++x) {
                // The channels are signed integers here, so the subtraction can go below zero
                // before abs; with bytes it would wrap.
                const glm::ivec3 d = glm::abs(At(before, kW, kH, x, y) - At(after, kW, kH, x, y));
                // Adds 1 when the three channel differences together exceed 6, so slight
                // differences do not count as change.
                n += d.x + d.y + d.z > 6;
            }
        return n;
    };
    EXPECT_EQ(changed(0, kH / 4), 0) << "sky and box stay as they are";
    // The lowest quarter is rows 135 to 179, which makes 320 x 45 = 14400 pixels; more than 2880
    // of them must change.
    const int water = changed(kH * 3 / 4, kH);
    EXPECT_GT(water, kW * (kH / 4) / 5) << "a fifth of the water's pixels change within 3/4 s";
    const glm::ivec3 c = At(after, kW, kH, kW / 2, kH - 10);
    EXPECT_GT(c.z, c.x) << "the water is drawn in its own colour";
}

}  // namespace
