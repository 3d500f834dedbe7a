#pragma once
// PNG files from RGBA pixels read back from GL.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace frontend {

// Writes width×height RGBA8 pixels whose rows run bottom-up (as glReadPixels gives them) to a
// PNG, creating the parent folder; false with one log line when the file cannot be written.
bool WritePng(const std::filesystem::path& file, int width, int height,
              const std::vector<uint8_t>& rgbaBottomUp);

// Number of distinct RGB colours among the pixels (stops counting at limit).
size_t CountDistinctColours(const std::vector<uint8_t>& rgba, size_t limit = 1u << 20);

}  // namespace frontend
