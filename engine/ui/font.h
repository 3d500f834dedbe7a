#pragma once
// Font asset: which font file a text uses. The frontend bakes the glyphs; the engine only names it.
#include <memory>
#include <string>

namespace engine {

// The one folder fonts come from; an id names a file in it without the ".ttf".
inline constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
inline constexpr const char* kDefaultFontId = "DejaVuSans-Bold";

class Font {
  public:
    std::string id;
    std::string file;        // full path of the TrueType file
    float bakeSize = 64.0f;  // pixel height the frontend bakes its glyph atlas at
};

// The font of an id such as "DejaVuSans-Bold"; nullptr for ids with path parts or no file.
std::shared_ptr<Font> MakeFont(const std::string& id);
// The font texts use unless content names another (shared, never null).
std::shared_ptr<Font> DefaultFont();

}  // namespace engine
