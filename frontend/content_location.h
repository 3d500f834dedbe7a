#pragma once
// Where the program finds its content when no --content is given.
#include <filesystem>

namespace frontend {

// The first folder that exists of: the installed one (<prefix>/share/barrage/content beside
// <prefix>/bin), one next to the binary, and the source tree the binary was built from. With none
// there, the source tree's path, so the error names where the content was expected.
std::filesystem::path FindContentDir(const std::filesystem::path& executable,
                                     const std::filesystem::path& builtFrom);

// This program's own file; empty when the system cannot say.
std::filesystem::path ExecutablePath();

}  // namespace frontend
