/*
 * Bakes a font's glyphs into a one-channel atlas and turns UTF-8 text into textured quads over it.
 * Loading checks the file, packs the glyphs and stores for each code point its box, atlas
 * coordinates and advance, all measured at the bake height. Layout decodes the text, breaks it
 * into lines using those advances scaled to the wanted font size, then places each line in a box
 * whose y axis points up. Code points without a glyph fall back to '?' both when measuring and
 * when drawing, so widths and quads agree.
 */
#include "frontend/glyph_atlas.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace frontend {

namespace {

struct Range {
    uint32_t first, count;
};
constexpr Range kRanges[] = {{32, 95}, {160, 96}};
// The baked ranges do not hold this code point, so Find draws it as '?'.
constexpr uint32_t kReplacement = 0xFFFD;

uint32_t Be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// stb_truetype trusts its input; this checks the table directory lies inside the file first.
bool LooksLikeFont(const std::vector<unsigned char>& data, int offset) {
    if (offset < 0 || data.size() < static_cast<size_t>(offset) + 12) return false;
    const unsigned char* d = data.data() + offset;
    // The table count is a 16-bit big-endian number at byte 4, and 16-byte entries follow the
    // 12-byte header. Ten tables thus need 12 + 160 = 172 bytes from the offset on.
    const size_t tables = size_t(d[4]) << 8 | d[5];
    if (tables == 0 || static_cast<size_t>(offset) + 12 + tables * 16 > data.size()) return false;
    for (size_t i = 0; i < tables; ++i) {
        const unsigned char* entry = d + 12 + i * 16;
        // Table offsets count from the start of the file, not of the font. The sum is taken in 64
        // bits, as two 32-bit values could wrap and pass the test.
        const uint64_t start = Be32(entry + 8), length = Be32(entry + 12);
        if (start + length > data.size()) return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<GlyphAtlas> GlyphAtlas::Load(const std::filesystem::path& ttf, float bakeHeight) {
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (!(bakeHeight >= 4.0f && bakeHeight <= 256.0f)) {
        spdlog::error("font {}: bake size {} is outside 4 to 256 pixels", ttf.string(), bakeHeight);
        return nullptr;
    }
    std::ifstream in(ttf, std::ios::binary);
    if (!in) {
        spdlog::error("font {}: cannot be read (is fonts-dejavu-core installed?)", ttf.string());
        return nullptr;
    }
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    const int offset = data.size() >= 12 ? stbtt_GetFontOffsetForIndex(data.data(), 0) : -1;
    // The order matters: an offset of -1 fails the first test, so stb_truetype never parses such
    // data. info keeps a pointer into data, which must stay alive and unmoved while info is used.
    if (!LooksLikeFont(data, offset) || !stbtt_InitFont(&info, data.data(), offset)) {
        spdlog::error("font {}: not a TrueType font", ttf.string());
        return nullptr;
    }
    auto atlas = std::unique_ptr<GlyphAtlas>(new GlyphAtlas());
    atlas->bakeHeight_ = bakeHeight;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    // This scale makes ascent minus descent equal bakeHeight, which is what lets LayoutText treat
    // a font size as a line height without the gap.
    const float scale = stbtt_ScaleForPixelHeight(&info, bakeHeight);
    atlas->ascent_ = ascent * scale;
    atlas->descent_ = descent * scale;
    atlas->lineGap_ = gap * scale;

    // Horizontal oversampling keeps small texts crisp; the atlas grows until every glyph fits.
    bool packed = false;
    // Tries sides of 512, 1024, 2048 and 4096. Each try starts from blank pixels and an empty map,
    // since a failed one may have left part of its glyphs behind.
    for (int side = 512; side <= 4096 && !packed; side *= 2) {
        atlas->width_ = atlas->height_ = side;
        atlas->pixels_.assign(static_cast<size_t>(side) * side, 0);
        atlas->glyphs_.clear();
        stbtt_pack_context pack;
        if (!stbtt_PackBegin(&pack, atlas->pixels_.data(), side, side, 0, 1, nullptr)) break;
        stbtt_PackSetOversampling(&pack, 2, 1);
        packed = true;
        for (const Range& r : kRanges) {
            std::vector<stbtt_packedchar> chars(r.count);
            if (!stbtt_PackFontRange(&pack, data.data(), 0, bakeHeight, static_cast<int>(r.first),
                                     static_cast<int>(r.count), chars.data())) {
                // Only the range loop is left here, so PackEnd below still frees the packer's
                // memory before the next size.
                packed = false;
                break;
            }
            for (uint32_t i = 0; i < r.count; ++i) {
                stbtt_aligned_quad q;
                float x = 0.0f, y = 0.0f;
                // The call moves x by the glyph's advance. As x starts at 0 for each glyph, the
                // quad is relative to the pen and x ends up as the advance itself. The final 0
                // turns off snapping to whole pixels.
                stbtt_GetPackedQuad(chars.data(), side, side, static_cast<int>(i), &x, &y, &q, 0);
                Glyph g;
                g.offset0 = {q.x0, q.y0};
                g.offset1 = {q.x1, q.y1};
                g.uv0 = {q.s0, q.t0};
                g.uv1 = {q.s1, q.t1};
                g.advance = x;
                atlas->glyphs_[r.first + i] = g;
            }
        }
        stbtt_PackEnd(&pack);
    }
    if (!packed) {
        spdlog::error("font {}: the glyphs at {} pixels do not fit an atlas", ttf.string(), bakeHeight);
        return nullptr;
    }
    // '?' is 63, inside the first range, so at() finds it whenever packing succeeded.
    atlas->missing_ = atlas->glyphs_.at('?');
    return atlas;
}

const Glyph& GlyphAtlas::Find(uint32_t codepoint) const {
    auto it = glyphs_.find(codepoint);
    return it == glyphs_.end() ? missing_ : it->second;
}

std::vector<uint32_t> DecodeUtf8(std::string_view text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The leading byte's high bits give the number of continuation bytes; -1 marks a byte that
        // cannot start a sequence.
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || (extra > 0 && i + static_cast<size_t>(extra) >= text.size())) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the leading byte. For C3 A9, extra is 1 and the mask
        // 0x1F, leaving 3; the loop then makes 3 << 6 | 0x29 = 0xE9.
        uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            out.push_back(kReplacement);
            // Skips just the leading byte, so a valid character right after a broken sequence is
            // still read: C3 41 gives U+FFFD and then 'A'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

namespace {

struct Line {
    std::vector<uint32_t> text;
    float width = 0.0f;
};

float Advance(const GlyphAtlas& atlas, uint32_t cp, float scale) {
    return atlas.Find(cp).advance * scale;
}

// Splits into lines at '\n' and, when wrapping, at the last space that keeps the line in the box.
std::vector<Line> BreakLines(const GlyphAtlas& atlas, const std::vector<uint32_t>& text, float scale,
                             float maxWidth, bool wrap) {
    // There is at least one line even for empty text.
    std::vector<Line> lines(1);
    size_t lastSpace = std::string::npos;  // index in the current line
    for (uint32_t cp : text) {
        if (cp == '\n') {
            lines.emplace_back();
            lastSpace = std::string::npos;
            continue;
        }
        if (cp == '\r') continue;
        Line& line = lines.back();
        const float a = Advance(atlas, cp, scale);
        // Spaces may hang over the edge and never cause a break. A word with no space before it on
        // its line is not split but runs past the box. With advances of 10 and a box 40 wide, "ab
        // cd" overflows at 'd': "ab" stays, "c" moves down and 'd' joins it.
        if (wrap && cp != ' ' && line.width + a > maxWidth && !line.text.empty() &&
            lastSpace != std::string::npos) {
            // Move the word after the last space to a new line; the space itself goes.
            Line next;
            next.text.assign(line.text.begin() + static_cast<long>(lastSpace) + 1, line.text.end());
            line.text.resize(lastSpace);
            line.width = 0.0f;
            for (uint32_t c : line.text) line.width += Advance(atlas, c, scale);
            for (uint32_t c : next.text) next.width += Advance(atlas, c, scale);
            lines.push_back(std::move(next));
            lastSpace = std::string::npos;
        }
        // Fetched again because push_back above may have moved the lines and left the earlier
        // reference dangling.
        Line& cur = lines.back();
        if (cp == ' ') lastSpace = cur.text.size();
        cur.text.push_back(cp);
        cur.width += a;
    }
    // Trailing spaces do not count for alignment.
    for (Line& l : lines)
        while (!l.text.empty() && l.text.back() == ' ') {
            l.width -= Advance(atlas, ' ', scale);
            l.text.pop_back();
        }
    return lines;
}

}  // namespace

std::vector<GlyphQuad> LayoutText(const GlyphAtlas& atlas, std::string_view utf8,
                                  const TextLayoutOptions& options) {
    std::vector<GlyphQuad> quads;
    if (atlas.bakeHeight() <= 0.0f || options.fontSize <= 0.0f) return quads;
    const float scale = options.fontSize / atlas.bakeHeight();
    const float lineHeight = (atlas.ascent() - atlas.descent() + atlas.lineGap()) * scale;
    const std::vector<Line> lines = BreakLines(atlas, DecodeUtf8(utf8), scale, options.box.x, options.wrap);

    const float blockHeight = lineHeight * static_cast<float>(lines.size());
    float top = options.box.y;  // y of the first line's top, box space (y up)
    // Centres the block: a box 40 high with 30 of text puts the top at 35 and the bottom at 5.
    if (options.vertical == VAlign::Middle) top = (options.box.y + blockHeight) * 0.5f;
    if (options.vertical == VAlign::Bottom) top = blockHeight;

    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        float x = 0.0f;
        if (options.horizontal == HAlign::Center) x = (options.box.x - line.width) * 0.5f;
        if (options.horizontal == HAlign::Right) x = options.box.x - line.width;
        const float baseline = top - static_cast<float>(li) * lineHeight - atlas.ascent() * scale;
        for (uint32_t cp : line.text) {
            const Glyph& g = atlas.Find(cp);
            // A glyph with an empty box, such as the space, gives no quad but still moves the pen
            // below.
            if (g.offset1.x > g.offset0.x && g.offset1.y > g.offset0.y) {
                GlyphQuad q;
                // Glyph offsets run downwards and the box upwards, so the bitmap's bottom edge,
                // offset1.y, gives the lower corner. The v coordinates are swapped to match.
                q.p0 = {x + g.offset0.x * scale, baseline - g.offset1.y * scale};
                q.p1 = {x + g.offset1.x * scale, baseline - g.offset0.y * scale};
                q.uv0 = {g.uv0.x, g.uv1.y};
                q.uv1 = {g.uv1.x, g.uv0.y};
                quads.push_back(q);
            }
            x += g.advance * scale;
        }
    }
    return quads;
}

}  // namespace frontend
