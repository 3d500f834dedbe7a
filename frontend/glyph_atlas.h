#pragma once
// A glyph atlas baked from a TrueType font, and text layout into quads over it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

namespace frontend {

// The bold sans of fonts-dejavu-core.
inline const std::filesystem::path kDefaultFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Glyph {
    glm::vec2 offset0{0.0f};  // top-left of the bitmap from the pen, pixels, y down
    glm::vec2 offset1{0.0f};  // bottom-right
    glm::vec2 uv0{0.0f};      // atlas coordinates (0..1, v down)
    glm::vec2 uv1{0.0f};
    float advance = 0.0f;
};

class GlyphAtlas {
  public:
    // Bakes ASCII and Latin-1 at bakeHeight pixels; nullptr with one log line when the font
    // file is missing or unreadable.
    static std::unique_ptr<GlyphAtlas> Load(const std::filesystem::path& ttf = kDefaultFontFile,
                                            float bakeHeight = 48.0f);

    int width() const { return width_; }
    int height() const { return height_; }
    // One byte of coverage per pixel, rows top-down.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    float bakeHeight() const { return bakeHeight_; }
    float ascent() const { return ascent_; }    // pixels above the baseline at bakeHeight
    float descent() const { return descent_; }  // pixels below it (negative)
    float lineGap() const { return lineGap_; }
    // The glyph of a code point; the replacement '?' for code points the atlas lacks.
    const Glyph& Find(uint32_t codepoint) const;
    const std::unordered_map<uint32_t, Glyph>& glyphs() const { return glyphs_; }

  private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    float bakeHeight_ = 0.0f, ascent_ = 0.0f, descent_ = 0.0f, lineGap_ = 0.0f;
    std::unordered_map<uint32_t, Glyph> glyphs_;
    Glyph missing_;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct TextLayoutOptions {
    float fontSize = 32.0f;        // line height in box units, like a UI text's font size
    glm::vec2 box{100.0f, 40.0f};  // the text's rect size
    HAlign horizontal = HAlign::Left;
    VAlign vertical = VAlign::Top;
    bool wrap = true;  // break lines at spaces when they overflow the box
};

struct GlyphQuad {
    glm::vec2 p0{0.0f};   // bottom-left in box space (origin at the box's bottom-left, y up)
    glm::vec2 p1{0.0f};   // top-right
    glm::vec2 uv0{0.0f};  // atlas coordinates of p0's corner
    glm::vec2 uv1{0.0f};
};

// Lays out UTF-8 text in the box: explicit line breaks, word wrapping, alignment.
std::vector<GlyphQuad> LayoutText(const GlyphAtlas& atlas, std::string_view utf8,
                                  const TextLayoutOptions& options);

// Decodes UTF-8; malformed bytes read as U+FFFD.
std::vector<uint32_t> DecodeUtf8(std::string_view text);

}  // namespace frontend
