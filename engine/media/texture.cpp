#include "engine/media/texture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

namespace engine {

glm::u8vec4 Texture::At(int x, int y) const {
    if (width <= 0 || height <= 0) return glm::u8vec4(0);
    x = ((x % width) + width) % width;
    y = ((y % height) + height) % height;
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

namespace {

constexpr int kSize = 256;

// A lattice value in [0, 1) from integer coordinates; the lattice repeats every `period` cells
// so the noise built on it tiles.
float Lattice(int x, int y, int period, uint32_t seed) {
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    uint32_t h =
        static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffffff) / 16777216.0f;
}

// Smooth value noise over [0, 1)^2 with `cells` cells across and `rows` down, tiling.
float Noise(glm::vec2 uv, int cells, int rows, uint32_t seed) {
    const glm::vec2 p = uv * glm::vec2(cells, rows);
    const glm::ivec2 i(std::floor(p.x), std::floor(p.y));
    glm::vec2 f = p - glm::vec2(i);
    f = f * f * (3.0f - 2.0f * f);
    // Wrapped per axis here, so the lattice's own wrap (by the larger count) changes nothing.
    auto at = [&](int x, int y) {
        return Lattice(((x % cells) + cells) % cells, ((y % rows) + rows) % rows, std::max(cells, rows),
                       seed);
    };
    const float a = at(i.x, i.y), b = at(i.x + 1, i.y), c = at(i.x, i.y + 1), d = at(i.x + 1, i.y + 1);
    return glm::mix(glm::mix(a, b, f.x), glm::mix(c, d, f.x), f.y);
}

float Noise(glm::vec2 uv, int cells, uint32_t seed) {
    return Noise(uv, cells, cells, seed);
}

// Octaves of noise, in [0, 1].
float Fractal(glm::vec2 uv, int cells, int octaves, uint32_t seed) {
    float sum = 0.0f, weight = 0.5f, total = 0.0f;
    for (int o = 0; o < octaves; ++o, cells *= 2, weight *= 0.5f) {
        sum += Noise(uv, cells, seed + static_cast<uint32_t>(o)) * weight;
        total += weight;
    }
    return sum / total;
}

// Distance to the nearest and second nearest of jittered points on a tiling grid of `cells`.
glm::vec2 Cells(glm::vec2 uv, int cells, uint32_t seed) {
    const glm::vec2 p = uv * static_cast<float>(cells);
    const glm::ivec2 i(std::floor(p.x), std::floor(p.y));
    float d1 = 9.0f, d2 = 9.0f;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) {
            const glm::ivec2 c = i + glm::ivec2(x, y);
            const glm::vec2 at = glm::vec2(c) + glm::vec2(0.15f + 0.7f * Lattice(c.x, c.y, cells, seed),
                                                          0.15f + 0.7f * Lattice(c.x, c.y, cells, seed + 7));
            const float d = glm::distance(p, at);
            if (d < d1) {
                d2 = d1;
                d1 = d;
            } else if (d < d2) {
                d2 = d;
            }
        }
    return {d1, d2};
}

using Painter = std::function<glm::vec3(glm::vec2)>;

std::shared_ptr<const Texture> Paint(const std::string& id, float tileSize, const Painter& paint) {
    auto t = std::make_shared<Texture>();
    t->id = id;
    t->width = t->height = kSize;
    t->tileSize = tileSize;
    t->pixels.resize(static_cast<size_t>(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const glm::vec3 c = glm::clamp(paint({(x + 0.5f) / kSize, (y + 0.5f) / kSize}), 0.0f, 1.0f);
            uint8_t* p = &t->pixels[(static_cast<size_t>(y) * kSize + x) * 4];
            for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::lround(c[k] * 255.0f));
            p[3] = 255;
        }
    return t;
}

// Tufts and blades: patches of lighter and darker green-yellow.
glm::vec3 Grass(glm::vec2 uv) {
    const float patches = Fractal(uv, 4, 3, 11);
    const float blades = Noise(uv, 64, 16, 12);
    const float v = 0.78f + 0.22f * patches + 0.14f * (blades - 0.5f);
    return glm::vec3(v * (0.96f + 0.08f * patches), v, v * 0.92f);
}

// Cobbles: rounded cells with dark joints and a little wear on each face.
glm::vec3 Stone(glm::vec2 uv) {
    const glm::vec2 d = Cells(uv, 6, 21);
    const float joint = std::clamp((d.y - d.x) * 6.0f, 0.0f, 1.0f);
    const float face = 0.86f + 0.14f * Fractal(uv, 8, 3, 22);
    const float v = glm::mix(0.45f, face, joint);
    return glm::vec3(v);
}

// Fine grain and low ripples.
glm::vec3 Sand(glm::vec2 uv) {
    const float grain = Noise(uv, 128, 31);
    const float ripple = 0.5f + 0.5f * std::sin((uv.y * 10.0f + Fractal(uv, 4, 2, 32) * 2.0f) * 6.2831853f);
    const float v = 0.9f + 0.07f * ripple + 0.08f * (grain - 0.5f);
    return glm::vec3(v, v * 0.98f, v * 0.94f);
}

// Planks: four boards a repeat, each its own shade, with running grain and dark seams.
glm::vec3 Wood(glm::vec2 uv) {
    const float board = std::floor(uv.y * 4.0f);
    const float within = uv.y * 4.0f - board;
    const float seam = std::clamp(std::min(within, 1.0f - within) * 30.0f, 0.0f, 1.0f);
    const float shade = 0.85f + 0.15f * Lattice(static_cast<int>(board), 0, 4, 41);
    const float grain = Noise(uv, 8, 128, 42);
    const float v = shade * (0.85f + 0.2f * grain) * glm::mix(0.45f, 1.0f, seam);
    return glm::vec3(v, v * 0.96f, v * 0.9f);
}

// Roof tiles: rows of rounded tiles, every other row offset by half a tile, darker at the lower
// lip where one row overlaps the next.
glm::vec3 Roof(glm::vec2 uv) {
    constexpr float kRows = 8.0f, kColumns = 8.0f;
    const float row = std::floor(uv.y * kRows);
    const float v = uv.y * kRows - row;
    const float offset = std::fmod(row, 2.0f) * 0.5f;
    const float u = uv.x * kColumns + offset;
    const float within = u - std::floor(u);
    const float curve = std::sin(within * 3.14159265f);
    const float lip = glm::mix(1.0f, 0.55f, std::pow(v, 4.0f));
    const float tile = 0.88f + 0.12f * Lattice(static_cast<int>(std::floor(u)), static_cast<int>(row), 8, 51);
    const float value = tile * lip * (0.72f + 0.28f * curve);
    return glm::vec3(value);
}

struct Recipe {
    const char* id;
    float tileSize;
    glm::vec3 (*paint)(glm::vec2);
};

constexpr Recipe kRecipes[] = {
    {"tex:grass", 3.0f, Grass}, {"tex:stone", 2.5f, Stone}, {"tex:sand", 4.0f, Sand},
    {"tex:wood", 1.5f, Wood},   {"tex:roof", 2.0f, Roof},
};

}  // namespace

std::shared_ptr<const Texture> MakeTexture(const std::string& id) {
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<const Texture>> made;
    const std::lock_guard<std::mutex> guard(lock);
    if (auto it = made.find(id); it != made.end()) return it->second;
    for (const Recipe& r : kRecipes)
        if (id == r.id) return made[id] = Paint(r.id, r.tileSize, r.paint);
    return nullptr;
}

}  // namespace engine
