/*
 * Checks the PNG writer by reading its output back through stb_image, whose implementation is
 * compiled into this translation unit. The tests cover the flip from GL row order to file row
 * order, failures that come back as a false return, and colour counting over RGB.
 */
#include <gtest/gtest.h>

#include <filesystem>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "frontend/png_writer.h"

namespace {

TEST(FrontendPng, RowsReadBackFromGlAreWrittenUpright) {
    // Two rows as glReadPixels gives them: the bottom row (red, green) first, then the top row.
    const std::vector<uint8_t> bottomUp = {255, 0, 0,   255, 0,   255, 0,   255,   // bottom
                                           0,   0, 255, 255, 255, 255, 255, 128};  // top
    const auto file = std::filesystem::path(::testing::TempDir()) / "frontend_png" / "two.png";
    // An earlier run may have left the folder behind; removing it forces the write below to create
    // it.
    std::filesystem::remove_all(file.parent_path());
    ASSERT_TRUE(frontend::WritePng(file, 2, 2, bottomUp));  // makes the folder too
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    // Four channels are asked for, so 2 x 2 pixels make 16 bytes; they are copied before the
    // buffer is freed.
    const std::vector<uint8_t> read(data, data + 16);
    stbi_image_free(data);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    const std::vector<uint8_t> topDown = {0, 0, 255, 255, 255, 255, 255, 128, 255, 0, 0, 255, 0, 255, 0, 255};
    EXPECT_EQ(read, topDown);
}

TEST(FrontendPng, FailuresAreReportedNotThrown) {
    const std::vector<uint8_t> pixel = {1, 2, 3, 4};
    EXPECT_FALSE(frontend::WritePng("/proc/no/such/place/x.png", 1, 1, pixel));
    // Four bytes hold one pixel while 2 x 2 needs 16, so the mismatch has to be refused.
    EXPECT_FALSE(frontend::WritePng(std::filesystem::path(::testing::TempDir()) / "short.png", 2, 2, pixel));
    EXPECT_FALSE(frontend::WritePng(std::filesystem::path(::testing::TempDir()) / "empty.png", 0, 0, {}));
}

TEST(FrontendPng, CountsDistinctColours) {
    EXPECT_EQ(frontend::CountDistinctColours({}), 0u);
    // Alpha does not make a colour distinct.
    EXPECT_EQ(frontend::CountDistinctColours({1, 2, 3, 255, 1, 2, 3, 0, 3, 2, 1, 255}), 2u);
}

}  // namespace
