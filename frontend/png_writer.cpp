/*
 * Turns RGBA pixels read from GL into a PNG file, flipping the rows on the way, and counts the
 * colours in such a buffer.
 */
#include "frontend/png_writer.h"

#include <spdlog/spdlog.h>

#include <cstring>
#include <system_error>
#include <unordered_set>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace frontend {

bool WritePng(const std::filesystem::path& file, int width, int height,
              const std::vector<uint8_t>& rgbaBottomUp) {
    const size_t stride = static_cast<size_t>(width) * 4;
    // The buffer may be larger than needed but not smaller: 2×2 pixels need 8 × 2 = 16 bytes.
    if (width <= 0 || height <= 0 || rgbaBottomUp.size() < stride * static_cast<size_t>(height)) {
        spdlog::error("screenshot {}: no pixels to write", file.string());
        return false;
    }
    if (file.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) {
            spdlog::error("screenshot {}: cannot create the folder: {}", file.string(), ec.message());
            return false;
        }
    }
    // PNG rows start at the top, so row y is taken from height - 1 - y: with three rows, row 0
    // comes from row 2.
    std::vector<uint8_t> upright(stride * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(upright.data() + stride * static_cast<size_t>(y),
                    rgbaBottomUp.data() + stride * static_cast<size_t>(height - 1 - y), stride);
    if (!stbi_write_png(file.string().c_str(), width, height, 4, upright.data(), static_cast<int>(stride))) {
        spdlog::error("screenshot {}: cannot be written", file.string());
        return false;
    }
    return true;
}

size_t CountDistinctColours(const std::vector<uint8_t>& rgba, size_t limit) {
    std::unordered_set<uint32_t> seen;
    // Alpha is left out of the key, so pixels that differ only in alpha count once. An incomplete
    // pixel at the end is ignored.
    for (size_t i = 0; i + 3 < rgba.size() && seen.size() < limit; i += 4)
        seen.insert(uint32_t(rgba[i]) | uint32_t(rgba[i + 1]) << 8 | uint32_t(rgba[i + 2]) << 16);
    return seen.size();
}

}  // namespace frontend
