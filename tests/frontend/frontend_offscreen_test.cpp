#include <gtest/gtest.h>

#include <filesystem>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "frontend/desktop.h"
#include "frontend/png_writer.h"

namespace {

// The RGB of pixel (x, y) counted from the top-left of a bottom-up RGBA image.
glm::ivec3 At(const std::vector<uint8_t>& rgba, int width, int height, int x, int y) {
    const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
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

}  // namespace
