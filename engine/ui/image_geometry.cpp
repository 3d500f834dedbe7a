/*
 * Builds the triangle list for an image in its element's space. ImageTriangles first settles the
 * drawn rect, drops empty ones, then picks the filled, sliced or whole path. Strips and slices end
 * in Quad, radial fills in Sector, and both emit counter-clockwise triangles. Apart from slices,
 * which bring their own texture coordinates, a vertex takes them from its position in the drawn
 * rect, so a partial fill cuts the sprite instead of squeezing it.
 */
#include "engine/ui/image_geometry.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/image.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// Flips v because positions run up while texture rows run down: the rect's bottom edge gets v = 1.
// Divides by the rect's size, so r must not be empty.
glm::vec2 UvAt(const UiRect& r, glm::vec2 p) {
    const glm::vec2 f = (p - r.min) / r.size();
    return {f.x, 1.0f - f.y};
}

void Triangle(std::vector<ImageVertex>& out, const UiRect& r, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    out.push_back({a, UvAt(r, a)});
    out.push_back({b, UvAt(r, b)});
    out.push_back({c, UvAt(r, c)});
}

// p0 bottom-left, p1 top-right, with their own texture coordinates.
void Quad(std::vector<ImageVertex>& out, glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1) {
    // Slicing relies on this: a zero border makes a strip with no width or height, which is
    // dropped here.
    if (p1.x <= p0.x || p1.y <= p0.y) return;
    const ImageVertex bl{p0, uv0}, br{{p1.x, p0.y}, {uv1.x, uv0.y}}, tr{p1, uv1},
        tl{{p0.x, p1.y}, {uv0.x, uv1.y}};
    out.insert(out.end(), {bl, br, tr, bl, tr, tl});
}

void Part(std::vector<ImageVertex>& out, const UiRect& r, glm::vec2 p0, glm::vec2 p1) {
    Quad(out, p0, p1, UvAt(r, p0), UvAt(r, p1));
}

// Where a ray from c (inside or on the rect) leaves it.
glm::vec2 RayToEdge(const UiRect& r, glm::vec2 c, float angle) {
    // Finds the nearest side the ray meets, measured as t along a unit direction. An axis on which
    // the ray barely moves is skipped, since dividing by that component would blow up. From a
    // centre on the edge, a ray pointing outward gives t = 0 and so returns the centre itself.
    const glm::vec2 d(std::cos(angle), std::sin(angle));
    float t = 1e30f;
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] > 1e-6f) t = std::min(t, (r.max[axis] - c[axis]) / d[axis]);
        if (d[axis] < -1e-6f) t = std::min(t, (r.min[axis] - c[axis]) / d[axis]);
    }
    // Clamped so rounding never puts a point (or its texture coordinate) past the edge.
    return glm::clamp(c + d * std::max(t, 0.0f), r.min, r.max);
}

// A fan from c sweeping `sweep` radians from `start` (negative: clockwise), clipped to the rect.
void Sector(std::vector<ImageVertex>& out, const UiRect& r, glm::vec2 c, float start, float sweep) {
    if (std::abs(sweep) < 1e-6f) return;
    const float dir = sweep < 0.0f ? -1.0f : 1.0f;
    const float span = std::abs(sweep);
    // Progress along the sweep of every corner it passes, so each fan edge lies on one rect side.
    std::vector<float> steps = {0.0f, span};
    for (glm::vec2 corner : {r.min, glm::vec2(r.max.x, r.min.y), r.max, glm::vec2(r.min.x, r.max.y)}) {
        // A quarter fill is centred on a corner, and that corner has no direction from itself.
        if (glm::length(corner - c) < 1e-6f) continue;
        float progress = dir * (std::atan2(corner.y - c.y, corner.x - c.x) - start);
        // Progress is measured in the turning direction and brought into one full turn; fmod keeps
        // the sign of its input, hence the added turn for negatives.
        progress = std::fmod(progress, 2.0f * kPi);
        if (progress < 0.0f) progress += 2.0f * kPi;
        // Corners at either end of the sweep are left out, as 0 and span are already steps and
        // would only add slivers.
        if (progress > 1e-5f && progress < span - 1e-5f) steps.push_back(progress);
    }
    // Corners were added in rect order, but neighbouring steps must be neighbours along the sweep.
    std::sort(steps.begin(), steps.end());
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        const glm::vec2 a = RayToEdge(r, c, start + dir * steps[i]);
        const glm::vec2 b = RayToEdge(r, c, start + dir * steps[i + 1]);
        // Keep the winding counter-clockwise whichever way the fill turns.
        if (dir > 0.0f)
            Triangle(out, r, c, a, b);
        else
            Triangle(out, r, c, b, a);
    }
}

int Wrap(int value, int count) {
    // The second modulo handles negatives: for -1 and 4, -1 % 4 is -1, adding 4 gives 3, and the
    // result is 3.
    return ((value % count) + count) % count;
}

void Filled(std::vector<ImageVertex>& out, const Image& image, const UiRect& r) {
    const float amount = image.fillAmount;
    if (amount <= 0.0f) return;
    const glm::vec2 size = r.size();
    const float turn = image.fillClockwise ? -1.0f : 1.0f;
    switch (image.fillMethod) {
        case FillMethod::Horizontal:
            if (Wrap(image.fillOrigin, 2) == 0)
                Part(out, r, r.min, {r.min.x + size.x * amount, r.max.y});
            else
                Part(out, r, {r.max.x - size.x * amount, r.min.y}, r.max);
            return;
        case FillMethod::Vertical:
            if (Wrap(image.fillOrigin, 2) == 0)
                Part(out, r, r.min, {r.max.x, r.min.y + size.y * amount});
            else
                Part(out, r, {r.min.x, r.max.y - size.y * amount}, r.max);
            return;
        case FillMethod::Radial90: {
            const glm::vec2 corners[] = {r.min, {r.min.x, r.max.y}, r.max, {r.max.x, r.min.y}};
            const float facing[] = {0.25f * kPi, -0.25f * kPi, -0.75f * kPi, 0.75f * kPi};
            const int o = Wrap(image.fillOrigin, 4);
            // facing points from the corner into the rect, midway through the quarter turn, so the
            // start backs off by half of it. Clockwise from the bottom-left, the start is 45 + 45
            // = 90 degrees and a full fill sweeps -90. In a square, the opposite corner lies at
            // progress 45, which makes two triangles.
            Sector(out, r, corners[o], facing[o] - turn * 0.25f * kPi, turn * 0.5f * kPi * amount);
            return;
        }
        case FillMethod::Radial180: {
            const glm::vec2 m = r.centre();
            const glm::vec2 centres[] = {{m.x, r.min.y}, {r.min.x, m.y}, {m.x, r.max.y}, {r.max.x, m.y}};
            const float facing[] = {0.5f * kPi, 0.0f, -0.5f * kPi, kPi};
            const int o = Wrap(image.fillOrigin, 4);
            // Same scheme with a half turn: clockwise from the bottom edge starts at 180 degrees,
            // pointing left, and passes through up towards the right.
            Sector(out, r, centres[o], facing[o] - turn * 0.5f * kPi, turn * kPi * amount);
            return;
        }
        case FillMethod::Radial360: {
            const float starts[] = {-0.5f * kPi, 0.0f, 0.5f * kPi, kPi};
            Sector(out, r, r.centre(), starts[Wrap(image.fillOrigin, 4)], turn * 2.0f * kPi * amount);
            return;
        }
    }
}

void Sliced(std::vector<ImageVertex>& out, const Image& image, const UiRect& r) {
    const Sprite& s = *image.sprite;
    // This copy holds the drawn border sizes and may shrink; texture coordinates below keep using
    // s.border, so a squeezed corner still shows its whole part of the sprite.
    glm::vec4 b = s.border;  // left, bottom, right, top
    const glm::vec2 size = r.size();
    // Borders wider than the rect shrink together so the corners still meet.
    if (b.x + b.z > size.x && b.x + b.z > 0.0f) {
        // Borders of 30 and 30 in a rect 40 wide scale by 2/3 to 20 each, leaving the middle
        // column no width.
        const float k = size.x / (b.x + b.z);
        b.x *= k;
        b.z *= k;
    }
    if (b.y + b.w > size.y && b.y + b.w > 0.0f) {
        const float k = size.y / (b.y + b.w);
        b.y *= k;
        b.w *= k;
    }
    const glm::vec2 px = s.size();
    const float xs[] = {r.min.x, r.min.x + b.x, r.max.x - b.z, r.max.x};
    const float us[] = {0.0f, s.border.x / px.x, 1.0f - s.border.z / px.x, 1.0f};
    const float ys[] = {r.min.y, r.min.y + b.y, r.max.y - b.w, r.max.y};
    // Runs from 1 down to 0 to match ys, which climbs from the bottom; the bottom border is
    // therefore taken off 1 and the top border is measured from 0.
    const float vs[] = {1.0f, 1.0f - s.border.y / px.y, s.border.w / px.y, 0.0f};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            Quad(out, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]});
}

}  // namespace

UiRect ImageDrawRect(const Image& image, const UiRect& rect) {
    if (!image.preserveAspect || !image.sprite || image.sprite->width <= 0 || image.sprite->height <= 0 ||
        image.type == ImageType::Sliced)
        return rect;
    const glm::vec2 size = rect.size();
    const glm::vec2 px = image.sprite->size();
    // The smaller ratio keeps the sprite inside the rect: 200x100 pixels in a 100x100 rect give k
    // = 0.5 and a fit of 100x50, with 25 units free above and below.
    const float k = std::min(size.x / px.x, size.y / px.y);
    const glm::vec2 fit = px * k;
    const glm::vec2 c = rect.centre();
    return {c - fit * 0.5f, c + fit * 0.5f};
}

std::vector<ImageVertex> ImageTriangles(const Image& image, const UiRect& rect) {
    std::vector<ImageVertex> out;
    const UiRect r = ImageDrawRect(image, rect);
    // Keeps zero, negative and NaN sizes away from the division in UvAt.
    if (!(r.size().x > 0.0f && r.size().y > 0.0f)) return out;
    // A sliced image without a usable sprite or border is drawn whole, and Sliced can rely on a
    // sprite with nonzero pixel sizes.
    const bool sliceable = image.sprite && image.sprite->width > 0 && image.sprite->height > 0 &&
                           image.sprite->border != glm::vec4(0.0f);
    if (image.type == ImageType::Filled)
        Filled(out, image, r);
    else if (image.type == ImageType::Sliced && sliceable)
        Sliced(out, image, r);
    else
        Part(out, r, r.min, r.max);
    return out;
}

}  // namespace engine
