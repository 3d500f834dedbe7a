#include "engine/ui/font.h"

#include <filesystem>

#include "engine/content/assets.h"

namespace engine {

std::shared_ptr<Font> MakeFont(const std::string& id) {
    // Ids name files inside the font folder only.
    if (id.empty() || id.find_first_of("/\\") != std::string::npos || id.find("..") != std::string::npos)
        return nullptr;
    auto font = std::make_shared<Font>();
    font->id = id;
    font->file = std::string(kFontFolder) + id + ".ttf";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(font->file, ec)) return nullptr;
    return font;
}

std::shared_ptr<Font> DefaultFont() {
    // Made even when the file is missing, so a text always names a font; the frontend reports it.
    static const std::shared_ptr<Font> font = [] {
        auto f = std::make_shared<Font>();
        f->id = kDefaultFontId;
        f->file = std::string(kFontFolder) + kDefaultFontId + ".ttf";
        return f;
    }();
    return font;
}

namespace {
const AssetProvider<Font> kFonts([](const std::string& id) {
    if (id == kDefaultFontId) return DefaultFont();
    return MakeFont(id);
});
}  // namespace

}  // namespace engine
