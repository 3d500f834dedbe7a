// The primitive meshes and the asset ids that name them.
#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/content/assets.h"
#include "engine/media/mesh.h"
#include "engine/media/mesh_assembly.h"

namespace engine {
namespace {

// Collects vertices and triangles; each triangle is wound to face along the expected normal.
struct Builder {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uv;
    std::vector<uint32_t> triangles;

    // Appends to the three attribute arrays together, so the returned index is valid in each of
    // them. The normal may have any length but zero.
    uint32_t Vertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& t) {
        positions.push_back(p);
        normals.push_back(glm::normalize(n));
        uv.push_back(t);
        return static_cast<uint32_t>(positions.size() - 1);
    }
    // Compares the winding with the sum of the corner normals and swaps two corners when they
    // disagree, so callers may pass corners either way round. With normals of +Y, the corners
    // (0,0,0), (1,0,0), (0,0,1) give a cross product of (0,-1,0); the dot product is negative and
    // the triangle is stored as a, c, b.
    void Triangle(uint32_t a, uint32_t b, uint32_t c) {
        const glm::vec3 facing = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        const glm::vec3 expected = normals[a] + normals[b] + normals[c];
        if (glm::dot(facing, expected) < 0.0f) std::swap(b, c);
        triangles.insert(triangles.end(), {a, b, c});
    }
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {  // a-b-c-d around the edge
        // Splits along the a-c diagonal, which is why the corners must follow the edge; in a
        // crossed order the two triangles would overlap.
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    // Moves the arrays out, so a builder makes one mesh and is then spent.
    Mesh Build(std::string name) {
        Mesh m;
        m.name = std::move(name);
        m.SetVertices(std::move(positions));
        m.SetNormals(std::move(normals));
        m.SetUv(std::move(uv));
        m.SetTriangles(std::move(triangles));
        return m;
    }
};

// One row of a surface of revolution about Y: radius, height, the outward normal in the
// (radial, up) plane and the texture row.
struct ProfilePoint {
    float radius;
    float y;
    glm::vec2 normal;
    float v;
};

glm::vec3 Around(float angle, float radial, float up) {
    return {radial * std::cos(angle), up, radial * std::sin(angle)};
}

// Revolves the profile; rows of zero radius (poles, apex) become fans of triangles.
void Lathe(Builder& b, const std::vector<ProfilePoint>& profile, int segments) {
    // Works row by row, joining each row to the one before it. Two rows of zero radius must not
    // follow each other: a pole row has no vertex at s + 1 for the last segment.
    const float step = glm::two_pi<float>() / static_cast<float>(segments);
    std::vector<uint32_t> previous;
    for (size_t row = 0; row < profile.size(); ++row) {
        const ProfilePoint& p = profile[row];
        std::vector<uint32_t> current;
        // With 16 segments a ring has 17 vertices and a pole 16. The last ring vertex lies where
        // the first does but has u = 1 instead of 0; without it the last segment would squeeze the
        // whole texture backwards into one strip.
        const int count = p.radius == 0.0f ? segments : segments + 1;  // rings repeat the seam
        for (int s = 0; s < count; ++s) {
            // A pole's vertex sits half a step round, between the two ring vertices it joins.
            const float at = (p.radius == 0.0f ? static_cast<float>(s) + 0.5f : static_cast<float>(s)) * step;
            // Rounding can push the seam a little past a full turn; the clamp keeps u at 1.
            const float u = std::min(at / glm::two_pi<float>(), 1.0f);
            // Position and normal turn by the same angle. At a cone's apex this gives each
            // triangle its own normal at the shared point, so the shading follows the side all the
            // way up.
            current.push_back(
                b.Vertex(Around(at, p.radius, p.y), Around(at, p.normal.x, p.normal.y), {u, p.v}));
        }
        if (row > 0) {
            const bool prevPole = profile[row - 1].radius == 0.0f, curPole = p.radius == 0.0f;
            for (int s = 0; s < segments; ++s) {
                // A pole row has one vertex per segment, a ring one more (the seam).
                if (prevPole)
                    b.Triangle(previous[s], current[s + 1], current[s]);
                else if (curPole)
                    b.Triangle(previous[s], previous[s + 1], current[s]);
                else
                    b.Quad(previous[s], previous[s + 1], current[s + 1], current[s]);
            }
        }
        previous = std::move(current);
    }
}

// A flat disc at height y facing up (+1) or down (-1).
void Disc(Builder& b, float radius, float y, float facing, int segments) {
    // The disc has vertices of its own with a flat normal, so a rim shared with a curved side
    // keeps a sharp edge in the shading.
    const glm::vec3 n(0.0f, facing, 0.0f);
    const uint32_t centre = b.Vertex({0.0f, y, 0.0f}, n, {0.5f, 0.5f});
    const float step = glm::two_pi<float>() / static_cast<float>(segments);
    std::vector<uint32_t> ring;
    for (int s = 0; s < segments; ++s) {
        const float c = std::cos(step * static_cast<float>(s)), sn = std::sin(step * static_cast<float>(s));
        ring.push_back(b.Vertex({radius * c, y, radius * sn}, n, {0.5f + 0.5f * c, 0.5f + 0.5f * sn}));
    }
    // The modulo closes the ring without a seam vertex, as the texture coordinates here come from
    // the position and match after a full turn. Triangle() winds the fan to suit either facing.
    for (int s = 0; s < segments; ++s) b.Triangle(centre, ring[s], ring[(s + 1) % segments]);
}

}  // namespace

// Four vertices for each of the six faces, 24 in all, since a corner shared between faces could
// hold only one normal. For size (2,2,2), axis 0 and sign +1, the centre is (1,0,0), u runs along
// Y and v along Z, and the first corner is (1,-1,-1).
Mesh Mesh::Box(const glm::vec3& size) {
    Builder b;
    const glm::vec3 h = size * 0.5f;
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            const glm::vec3 n = axes[axis] * sign;
            const glm::vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
            const glm::vec3 centre = n * h;
            const glm::vec3 du = u * h, dv = v * h;
            const uint32_t a = b.Vertex(centre - du - dv, n, {0, 0});
            const uint32_t c1 = b.Vertex(centre + du - dv, n, {1, 0});
            const uint32_t c2 = b.Vertex(centre + du + dv, n, {1, 1});
            const uint32_t d = b.Vertex(centre - du + dv, n, {0, 1});
            b.Quad(a, c1, c2, d);
        }
    }
    return b.Build("box");
}

// Rows run from the top pole (polar angle 0) to the bottom one (pi), so at least two rings are
// needed to have a row between the poles. The defaults give 13 rows: two poles of 16 vertices and
// 11 rings of 17, joined by 352 triangles.
Mesh Mesh::Sphere(float radius, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    std::vector<ProfilePoint> rows;
    for (int r = 0; r <= rings; ++r) {
        const float polar = glm::pi<float>() * static_cast<float>(r) / static_cast<float>(rings);
        const glm::vec2 n(std::sin(polar), std::cos(polar));
        // The pole radius is set to exactly 0, because the sine of a float pi is not quite 0 and
        // Lathe() recognises a pole by comparing with 0.
        rows.push_back({r == 0 || r == rings ? 0.0f : radius * n.x, radius * n.y, n,
                        1.0f - static_cast<float>(r) / static_cast<float>(rings)});
    }
    Builder b;
    Lathe(b, rows, segments);
    return b.Build("sphere");
}

Mesh Mesh::Capsule(float radius, float height, int segments, int capRings) {
    segments = std::max(segments, 3);
    capRings = std::max(capRings, 1);
    // Raising the height keeps `half` from going negative, which would push the hemispheres
    // through each other.
    height = std::max(height, 2.0f * radius);
    const float half = height * 0.5f - radius;  // centres of the two hemispheres
    // Polar angle from the top pole to the bottom one; the straight part lies between the two
    // equator rows (one row when there is no straight part).
    std::vector<ProfilePoint> rows;
    const int total = 2 * capRings + 1;
    // The equator comes up twice, once for each hemisphere. With capRings = 4, rows 4 and 5 both
    // get k = 4, a polar angle of 90 degrees, at y = +half and y = -half; the last row, 9, gets k
    // = 8, the bottom pole.
    for (int i = 0; i <= total; ++i) {
        const bool upper = i <= capRings;
        // Without a straight part both equator rows would coincide and make a band of triangles
        // with no area, so the second is left out.
        if (!upper && half <= 0.0f && i == capRings + 1) continue;
        const int k = upper ? i : i - 1;
        const float polar = glm::pi<float>() * static_cast<float>(k) / static_cast<float>(2 * capRings);
        const glm::vec2 n(std::sin(polar), std::cos(polar));
        const float y = (upper ? half : -half) + radius * n.y;
        // The texture row follows the row number, not the length along the surface: with capRings
        // = 4 the straight part takes one ninth of the texture however long it is.
        rows.push_back({radius * n.x, y, n, 1.0f - static_cast<float>(i) / static_cast<float>(total)});
    }
    // Exact zeros again, so that Lathe() closes both ends with fans.
    rows.front().radius = 0.0f;
    rows.back().radius = 0.0f;
    Builder b;
    Lathe(b, rows, segments);
    return b.Build("capsule");
}

Mesh Mesh::Cylinder(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    const float h = height * 0.5f;
    Builder b;
    // Both rows point straight outwards, so the side shades as round while the discs close the
    // ends with flat normals.
    Lathe(b, {{radius, h, {1, 0}, 1.0f}, {radius, -h, {1, 0}, 0.0f}}, segments);
    Disc(b, radius, h, 1.0f, segments);
    Disc(b, radius, -h, -1.0f, segments);
    return b.Build("cylinder");
}

Mesh Mesh::Cone(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    const float h = height * 0.5f;
    // The side runs along (radius, -height) in the (radial, up) plane, and (height, radius) is
    // perpendicular to it. Radius 0.5 and height 1 give about (0.894, 0.447), mostly outwards and
    // a little up.
    const glm::vec2 slope = glm::normalize(glm::vec2(height, radius));
    Builder b;
    Lathe(b, {{0.0f, h, slope, 1.0f}, {radius, -h, slope, 0.0f}}, segments);
    Disc(b, radius, -h, -1.0f, segments);
    return b.Build("cone");
}

Mesh Mesh::Plane(const glm::vec2& size, int subdivisions) {
    subdivisions = std::max(subdivisions, 1);
    Builder b;
    const int n = subdivisions;
    // Vertices go in row by row along x; the index arithmetic below depends on this order.
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            const glm::vec2 t(static_cast<float>(x) / n, static_cast<float>(z) / n);
            b.Vertex({(t.x - 0.5f) * size.x, 0.0f, (t.y - 0.5f) * size.y}, {0, 1, 0}, t);
        }
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            // A row holds n + 1 vertices, so adding n + 1 steps to the next one. With n = 2, the
            // quad at x = 1, z = 1 has a = 4 and the corners 4, 5, 8, 7.
            const uint32_t a = static_cast<uint32_t>(z * (n + 1) + x);
            b.Quad(a, a + 1, a + 1 + static_cast<uint32_t>(n + 1), a + static_cast<uint32_t>(n + 1));
        }
    return b.Build("plane");
}

Mesh Mesh::Quad(const glm::vec2& size) {
    Builder b;
    const glm::vec2 h = size * 0.5f;
    // The normal alone decides the facing: these corners run towards +Z, and Triangle() swaps them
    // to match -Z.
    const glm::vec3 n(0, 0, -1);
    const uint32_t a = b.Vertex({-h.x, -h.y, 0}, n, {0, 0});
    const uint32_t c1 = b.Vertex({h.x, -h.y, 0}, n, {1, 0});
    const uint32_t c2 = b.Vertex({h.x, h.y, 0}, n, {1, 1});
    const uint32_t d = b.Vertex({-h.x, h.y, 0}, n, {0, 1});
    b.Quad(a, c1, c2, d);
    return b.Build("quad");
}

// Each call builds a new mesh. The built-in ids are tested first, so a recipe registered under one
// of them is not reached from here; an id known to neither gives nullptr.
std::shared_ptr<Mesh> MakePrimitiveMesh(const std::string& id) {
    if (id == "box" || id == "cube") return std::make_shared<Mesh>(Mesh::Box());
    if (id == "sphere") return std::make_shared<Mesh>(Mesh::Sphere());
    if (id == "capsule") return std::make_shared<Mesh>(Mesh::Capsule());
    if (id == "cylinder") return std::make_shared<Mesh>(Mesh::Cylinder());
    if (id == "cone") return std::make_shared<Mesh>(Mesh::Cone());
    if (id == "plane") return std::make_shared<Mesh>(Mesh::Plane());
    if (id == "quad") return std::make_shared<Mesh>(Mesh::Quad());
    return MakeRecipeMesh(id);
}

namespace {
// Nothing in this file uses the object by name; its constructor does the work at static
// initialisation.
const AssetProvider<Mesh> kPrimitiveMeshes(MakePrimitiveMesh);
}  // namespace

}  // namespace engine
