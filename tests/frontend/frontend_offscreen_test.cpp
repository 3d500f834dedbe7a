#include <gtest/gtest.h>

#include <filesystem>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/media/mesh.h"
#include "frontend/desktop.h"
#include "frontend/egl_context.h"
#include "frontend/gl_renderer.h"
#include "frontend/gl_target.h"
#include "frontend/png_writer.h"

namespace {

// The RGB of pixel (x, y) counted from the top-left of a bottom-up RGBA image.
glm::ivec3 At(const std::vector<uint8_t>& rgba, int width, int height, int x, int y) {
    const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

// A camera at the origin looking down -z, without shadows or fog.
void LookDownMinusZ(frontend::FrameScene& scene) {
    scene.hasCamera = true;
    scene.view.view = glm::lookAt(glm::vec3(0.0f), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
    scene.view.projection = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.1f, 100.0f);
    scene.view.cameraForward = {0, 0, -1};
    scene.view.shadows = false;
    scene.view.fogStart = scene.view.fogEnd = 1e9f;
}

TEST(FrontendOffscreen, DemoSceneRendersGroundBodiesParticlesAndInterface) {
    auto renderer = frontend::OffscreenRenderer::Create(640, 360);
    if (!renderer)
        GTEST_SKIP() << "no EGL device for offscreen rendering (install libegl-mesa0 and libgl1-mesa-dri)";

    engine::ContentLibrary content(BARRAGE_CONTENT_DIR);
    engine::Engine engine;
    engine.SetContent(&content);
    content.ApplyProject(engine.layers());
    engine.LoadScene("Demo");
    for (int i = 0; i < 120; ++i) engine.RunFrame();
    EXPECT_EQ(engine.failureCount(), 0u);

    const std::vector<uint8_t> pixels = renderer->Render(engine);
    ASSERT_EQ(pixels.size(), 640u * 360u * 4u);
    EXPECT_GT(frontend::CountDistinctColours(pixels), 200u);
    EXPECT_GT(renderer->lastInstances(), 20u);

    // The title is white text over the sky at the top centre.
    int white = 0;
    for (int y = 5; y < 45; ++y)
        for (int x = 170; x < 470; ++x) {
            const glm::ivec3 c = At(pixels, 640, 360, x, y);
            white += c.x > 235 && c.y > 235 && c.z > 235;
        }
    EXPECT_GT(white, 200);

    // The same frame written as a PNG.
    const auto file = std::filesystem::path(::testing::TempDir()) / "frontend_demo.png";
    std::filesystem::remove(file);
    ASSERT_TRUE(renderer->CapturePng(engine, file));
    EXPECT_GT(std::filesystem::file_size(file), 10000u);
}

TEST(FrontendOffscreen, BadSizesAreRefused) {
    EXPECT_EQ(frontend::OffscreenRenderer::Create(0, 720), nullptr);
    EXPECT_EQ(frontend::OffscreenRenderer::Create(1280, -1), nullptr);
}

// Smoke-sized particles are blended at a quarter of the size: they must still fill the sky, stay
// hidden behind a nearer box, and leave small particles in front of it drawn at full size. A
// target with no depth of its own to copy gets the same frame.
TEST(FrontendOffscreen, LargeParticlesKeepToTheFramesDepth) {
    std::string error;
    auto context = frontend::EglContext::Create(error);
    if (!context) GTEST_SKIP() << error;
    auto renderer = frontend::GlRenderer::Create(error);
    ASSERT_NE(renderer, nullptr) << error;
    const glm::ivec2 size{320, 180};

    // Looking down -z at an unlit green box 5 m away, a red cloud particle far behind it filling
    // the view, and a small white one just in front of the box's centre.
    frontend::FrameScene scene;
    LookDownMinusZ(scene);
    const engine::Mesh box = engine::Mesh::Box();
    frontend::DrawItem item;
    item.mesh = &box;
    item.model = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -5)), glm::vec3(2.0f));
    item.color = {0, 1, 0, 1};
    item.unlit = true;
    scene.meshes.push_back(item);
    scene.particles.push_back({{0, 0, -30}, 80.0f, {1, 0, 0, 1}});
    scene.particles.push_back({{0, 0, -3}, 0.08f, {1, 1, 1, 1}});

    for (const bool withDepth : {true, false}) {
        frontend::GlTarget target;
        ASSERT_TRUE(target.Resize(size, withDepth)) << "the framebuffer is incomplete";
        renderer->Draw(scene, size, target.framebuffer());
        const std::vector<uint8_t> pixels = frontend::GlRenderer::ReadPixels(size, target.framebuffer());
        target.Delete();

        const struct {
            const char* what;
            int x, y;
            glm::ivec3 colour;
        } cases[] = {
            {"the small particle", 160, 90, {255, 255, 255}},
            {"the box beside it, not the cloud behind", 160, 105, {0, 255, 0}},
            {"the cloud over the sky", 80, 90, {255, 0, 0}},
            {"the cloud over the sky, the other side", 240, 70, {255, 0, 0}},
        };
        for (const auto& c : cases) {
            const glm::ivec3 got = At(pixels, size.x, size.y, c.x, c.y);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(got[i], c.colour[i], 6)
                    << c.what << " channel " << i << (withDepth ? "" : " (a target without depth)");
        }
    }
}

// The quarter-size layer is laid over the frame only where its particles are: a cloud in one
// part of the screen shows there, and the rest of the frame is left as it was.
TEST(FrontendOffscreen, LargeParticlesShowWhereverOnScreenTheyAre) {
    std::string error;
    auto context = frontend::EglContext::Create(error);
    if (!context) GTEST_SKIP() << error;
    auto renderer = frontend::GlRenderer::Create(error);
    ASSERT_NE(renderer, nullptr) << error;
    const glm::ivec2 size{640, 360};
    frontend::GlTarget target;
    ASSERT_TRUE(target.Resize(size)) << "the framebuffer is incomplete";
    const GLuint fbo = target.framebuffer();

    // Looking down -z at an unlit green wall 60 m away that fills the view.
    frontend::FrameScene scene;
    LookDownMinusZ(scene);
    const engine::Mesh box = engine::Mesh::Box();
    frontend::DrawItem wall;
    wall.mesh = &box;
    wall.model = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -60)), glm::vec3(300, 300, 1));
    wall.color = {0, 1, 0, 1};
    wall.unlit = true;
    scene.meshes.push_back(wall);

    // A red cloud 20 m away, about 150 pixels tall, centred at a point of the screen.
    const float halfHeight = 20.0f * std::tan(glm::radians(30.0f)), halfWidth = halfHeight * 16.0f / 9.0f;
    const struct {
        const char* where;
        glm::vec2 ndc;
    } cases[] = {{"upper right", {0.6f, 0.6f}},
                 {"lower left", {-0.7f, -0.5f}},
                 {"left, above the middle", {-0.3f, 0.45f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        scene.particles = {{{c.ndc.x * halfWidth, c.ndc.y * halfHeight, -20.0f}, 9.6f, {1, 0, 0, 1}}};
        renderer->Draw(scene, size, fbo);
        const std::vector<uint8_t> pixels = frontend::GlRenderer::ReadPixels(size, fbo);
        auto pixel = [&](glm::vec2 ndc) {
            const glm::ivec2 p = glm::ivec2((ndc * 0.5f + 0.5f) * glm::vec2(size));
            return At(pixels, size.x, size.y, p.x, size.y - 1 - p.y);  // At counts from the top
        };
        const glm::ivec3 centre = pixel(c.ndc);
        EXPECT_NEAR(centre.r, 255, 8);
        EXPECT_NEAR(centre.g, 0, 8);
        // Mirrored across either axis, and well outside the cloud: the wall alone.
        for (const glm::vec2 mirror : {glm::vec2(-1, 1), glm::vec2(1, -1), glm::vec2(-1, -1)}) {
            const glm::ivec3 away = pixel(c.ndc * mirror);
            EXPECT_EQ(away, glm::ivec3(0, 255, 0)) << "at " << mirror.x << ", " << mirror.y;
        }
    }
    target.Delete();
}

}  // namespace
