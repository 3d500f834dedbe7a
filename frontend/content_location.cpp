/*
 * Finds the content folder by testing places relative to the binary's path, which ExecutablePath
 * reads from the system's link to the running program.
 */
#include "frontend/content_location.h"

#include <array>
#include <system_error>

namespace fs = std::filesystem;

namespace frontend {

fs::path FindContentDir(const fs::path& executable, const fs::path& builtFrom) {
    if (!executable.empty()) {
        const fs::path bin = executable.parent_path();
        const std::array<fs::path, 2> beside = {bin.parent_path() / "share" / "barrage" / "content",
                                                bin / "content"};
        // For /opt/bin/barrage the order is /opt/share/barrage/content, then /opt/bin/content. The
        // error_code overload makes an unreadable path count as absent instead of throwing.
        for (const fs::path& candidate : beside) {
            std::error_code ec;
            if (fs::is_directory(candidate, ec)) return candidate;
        }
    }
    return builtFrom;
}

fs::path ExecutablePath() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self;
}

}  // namespace frontend
