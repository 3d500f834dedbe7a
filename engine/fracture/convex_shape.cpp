/*
 * Builds convex solids from a box, a point set or a mesh, each held as outward planes, corners,
 * volume and bounds that must agree with one another. MeshShape welds vertices by position, groups
 * them through their triangles and sends each group to HullPart; a group without volume is dropped
 * and counted in the message. Scaled derives a new part for a stretched frame, while Contains
 * reads only the planes. SpreadPoints stands apart and thins a point set. Input that cannot form a
 * solid gives an empty optional.
 */
#include "engine/fracture/convex_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_map>

#include "engine/physics/convex_hull.h"

namespace engine {
namespace {

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Bounds BoundsOf(const std::vector<glm::vec3>& points) {
    Bounds b;
    if (points.empty()) return b;
    b.min = b.max = points.front();
    for (const glm::vec3& p : points) {
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

// Union-find over vertex ids, for the connected pieces of a mesh.
struct Groups {
    explicit Groups(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), size_t{0}); }
    // Walks to the root and points each visited entry at its grandparent, so chains get shorter
    // with use. Two ids belong to one piece exactly when Find gives the same root.
    size_t Find(size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    }
    void Join(size_t a, size_t b) { parent[Find(a)] = Find(b); }
    std::vector<size_t> parent;
};

struct CellKey {
    int64_t x, y, z;
    bool operator==(const CellKey&) const = default;
};
// Different cells may share a hash; the map then tells them apart by comparing the keys, so a
// collision costs time but joins nothing.
struct CellKeyHash {
    size_t operator()(const CellKey& k) const {
        return std::hash<int64_t>()(k.x * 73856093 ^ k.y * 19349663 ^ k.z * 83492791);
    }
};

// Volume enclosed by the triangles (meaningful for a closed surface), whatever the winding.
double EnclosedVolume(const Mesh& mesh, const std::vector<size_t>& triangles) {
    const auto& v = mesh.vertices();
    const auto& t = mesh.triangles();
    double sum = 0.0;
    for (size_t tri : triangles) {
        const glm::dvec3 a(v[t[tri]]), b(v[t[tri + 1]]), c(v[t[tri + 2]]);
        // Six times the signed volume of the tetrahedron from the origin to this triangle. Over a
        // closed surface the parts outside the solid cancel, so the origin may lie anywhere.
        sum += glm::dot(a, glm::cross(b, c));
    }
    return std::abs(sum) / 6.0;
}

}  // namespace

ConvexPart ConvexPart::Scaled(const glm::vec3& scale) const {
    ConvexPart out;
    const float det = scale.x * scale.y * scale.z;
    out.volume = volume * std::abs(det);
    out.corners.reserve(corners.size());
    for (const glm::vec3& c : corners) out.corners.push_back(c * scale);
    out.bounds = BoundsOf(out.corners);
    // Dividing by a zero scale below would give unusable normals, so a flattened part returns with
    // corners and bounds but no planes. Test the volume before calling Contains on it, which
    // accepts every point when there are no planes.
    if (det == 0.0f || !std::isfinite(det)) {
        out.volume = 0.0f;
        return out;
    }
    // dot(n, p) <= d with p = q / scale gives dot(n / scale, q) <= d.
    out.planes.reserve(planes.size());
    // The plane x <= 0.5 under scale (2, 1, 1) gives n = (0.5, 0, 0) and len 0.5, hence normal (1,
    // 0, 0) and offset 1. A negative scale flips the normal on its axis, so it still points out of
    // the mirrored part.
    for (const CutPlane& p : planes) {
        const glm::vec3 n = p.normal / scale;
        const float len = glm::length(n);
        out.planes.push_back({n / len, p.offset / len, p.surface});
    }
    return out;
}

bool ConvexPart::Contains(const glm::vec3& p, float margin) const {
    for (const CutPlane& plane : planes)
        if (glm::dot(plane.normal, p) > plane.offset - margin) return false;
    return true;
}

float FractureShape::volume() const {
    float v = 0.0f;
    for (const ConvexPart& p : parts) v += p.volume;
    return v;
}

FractureShape FractureShape::Scaled(const glm::vec3& scale) const {
    FractureShape out;
    for (const ConvexPart& p : parts) out.parts.push_back(p.Scaled(scale));
    return out;
}

std::optional<ConvexPart> BoxPart(const glm::vec3& center, const glm::vec3& size) {
    // The size test is negated so that a NaN side, which fails every comparison, is turned away as
    // well.
    if (!(size.x > 0.0f && size.y > 0.0f && size.z > 0.0f) || !Finite(size) || !Finite(center))
        return std::nullopt;
    ConvexPart part;
    const glm::vec3 h = size * 0.5f;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f}) {
            glm::vec3 n(0.0f);
            n[axis] = sign;
            // With center 2 and size 4 on an axis, the positive side gets offset 2 + 2 = 4 and the
            // negative one -2 + 2 = 0, which reads as 0 <= x <= 4.
            part.planes.push_back({n, sign * center[axis] + h[axis], true});
        }
    // Bits 0, 1 and 2 of i pick the side on x, y and z: 5 is +x, -y, +z.
    for (int i = 0; i < 8; ++i)
        part.corners.push_back(center + h * glm::vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1));
    part.volume = size.x * size.y * size.z;
    part.bounds = {center - h, center + h};
    return part;
}

std::optional<ConvexPart> HullPart(const std::vector<glm::vec3>& points) {
    const ConvexHull hull = ComputeConvexHull(points);
    if (hull.faces.size() < 4) return std::nullopt;

    ConvexPart part;
    part.corners = hull.corners;
    // The mean of the corners lies inside the hull, so it serves both to tell outward from inward
    // and as the common apex of the pyramids summed below.
    glm::dvec3 mean(0.0);
    for (const glm::vec3& c : part.corners) mean += glm::dvec3(c);
    mean /= static_cast<double>(part.corners.size());
    part.bounds = BoundsOf(part.corners);
    const double extent = glm::length(glm::dvec3(part.bounds.size()));

    double volume = 0.0;
    std::vector<glm::dvec3> face;
    for (const std::vector<uint32_t>& loop : hull.faces) {
        face.clear();
        for (uint32_t i : loop) face.emplace_back(part.corners[i]);
        // Newell's normal: twice the area, along the face's normal.
        glm::dvec3 n(0.0), centre(0.0);
        for (size_t i = 0; i < face.size(); ++i) {
            const glm::dvec3& a = face[i];
            const glm::dvec3& b = face[(i + 1) % face.size()];
            n += glm::dvec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
            centre += a;
        }
        centre /= static_cast<double>(face.size());
        const double area2 = glm::length(n);
        // The limit grows with the square of the extent, as an area does, so the test works alike
        // at any size. A face this thin has no dependable normal to divide out.
        if (!(area2 > 1e-12 * extent * extent)) continue;
        n /= area2;
        if (glm::dot(n, centre - mean) < 0.0) n = -n;
        part.planes.push_back({glm::vec3(n), static_cast<float>(glm::dot(n, centre)), true});
        // In a unit cube each face has distance 0.5 and area2 2, which adds 1/6; the six faces sum
        // to 1.
        volume += glm::dot(n, centre - mean) * area2 * 0.5 / 3.0;  // a pyramid from the mean
    }
    part.volume = static_cast<float>(volume);
    // Skipped faces may leave too few planes to close the solid, so they are counted again. The
    // volume must pass a limit relative to the extent, against near-flat hulls, and an absolute
    // one.
    if (part.planes.size() < 4 || !(volume > 1e-9 * extent * extent * extent) || !(volume > 1e-12))
        return std::nullopt;
    return part;
}

std::vector<glm::vec3> SpreadPoints(const std::vector<glm::vec3>& points, size_t count) {
    if (points.size() <= count || count == 0) return points;
    glm::vec3 mean(0.0f);
    for (const glm::vec3& p : points) mean += p;
    mean /= static_cast<float>(points.size());
    std::vector<float> gap(points.size());  // distance to the nearest point taken
    // Distances from the mean serve for the first pick only; once one point is taken, the gaps are
    // overwritten with distances to it.
    for (size_t i = 0; i < points.size(); ++i) gap[i] = glm::length(points[i] - mean);
    std::vector<glm::vec3> out;
    out.reserve(count);
    while (out.size() < count) {
        // A taken point has gap 0, so it is not picked again while another lies apart from those
        // taken. Ties go to the lowest index, which keeps the result repeatable.
        const size_t next = static_cast<size_t>(std::max_element(gap.begin(), gap.end()) - gap.begin());
        out.push_back(points[next]);
        for (size_t i = 0; i < points.size(); ++i)
            gap[i] = out.size() == 1 ? glm::length(points[i] - out[0])
                                     : std::min(gap[i], glm::length(points[i] - out.back()));
    }
    return out;
}

std::optional<FractureShape> MeshShape(const Mesh& mesh, std::string& message) {
    message.clear();
    const auto& v = mesh.vertices();
    const auto& t = mesh.triangles();
    if (v.empty()) {
        message = "the mesh has no vertices";
        return std::nullopt;
    }
    std::vector<glm::vec3> finite;
    for (const glm::vec3& p : v)
        if (Finite(p)) finite.push_back(p);
    // The lower limit keeps weld above zero for a mesh whose vertices all coincide, since
    // positions are divided by it.
    const float extent = std::max(glm::length(BoundsOf(finite).size()), 1e-6f);
    // Vertices closer than this are one (flat-shaded meshes repeat corners per face).
    const float weld = extent * 1e-5f;
    constexpr size_t kNone = SIZE_MAX;  // a non-finite vertex, left out
    std::unordered_map<CellKey, size_t, CellKeyHash> byPosition;
    std::vector<size_t> id(v.size(), kNone);
    for (size_t i = 0; i < v.size(); ++i) {
        if (!Finite(v[i])) continue;
        const CellKey k{std::llround(v[i].x / weld), std::llround(v[i].y / weld),
                        std::llround(v[i].z / weld)};
        // Ids run 0, 1, 2 in order of first sight, so they can index the union-find directly; a
        // position seen before keeps its earlier id.
        id[i] = byPosition.emplace(k, byPosition.size()).first->second;
    }
    Groups groups(byPosition.size());
    // Whole triples and in-range indices are checked first because the loops below read t and id
    // without further tests.
    const bool indexed = !t.empty() && t.size() % 3 == 0 &&
                         std::all_of(t.begin(), t.end(), [&](uint32_t i) { return i < v.size(); });
    if (indexed) {
        for (size_t i = 0; i < t.size(); i += 3) {
            const size_t a = id[t[i]], b = id[t[i + 1]], c = id[t[i + 2]];
            if (a == kNone || b == kNone || c == kNone) continue;
            groups.Join(a, b);
            groups.Join(a, c);
        }
    } else {
        // Without usable triangles nothing tells pieces apart, so all the points become one piece.
        for (size_t i = 1; i < byPosition.size(); ++i) groups.Join(0, i);
    }

    std::unordered_map<size_t, size_t> pieceOf;  // group root -> piece index
    std::vector<std::vector<glm::vec3>> points;
    std::vector<std::vector<size_t>> triangles;
    for (size_t i = 0; i < v.size(); ++i) {
        if (id[i] == kNone) continue;
        // A root seen for the first time gets the next piece index, which equals points.size() and
        // triggers the new lists on the next line.
        const size_t piece = pieceOf.emplace(groups.Find(id[i]), points.size()).first->second;
        if (piece == points.size()) points.emplace_back(), triangles.emplace_back();
        points[piece].push_back(v[i]);
    }
    if (indexed)
        for (size_t i = 0; i < t.size(); i += 3)
            if (id[t[i]] != kNone && id[t[i + 1]] != kNone && id[t[i + 2]] != kNone)
                triangles[pieceOf[groups.Find(id[t[i]])]].push_back(i);

    FractureShape shape;
    int flat = 0;
    for (size_t p = 0; p < points.size(); ++p) {
        std::optional<ConvexPart> part = HullPart(points[p]);
        if (!part) {
            ++flat;
            continue;
        }
        // A closed convex piece fills its hull; the 1% slack absorbs rounding. An L made of three
        // quarters of a unit square, one unit high, encloses 0.75 against a hull of 0.875, so it
        // is noted.
        if (indexed && EnclosedVolume(mesh, triangles[p]) < 0.99 * part->volume) {
            if (!message.empty()) message += "; ";
            message += "piece " + std::to_string(p) + " is not a closed convex solid and breaks as its hull";
        }
        shape.parts.push_back(std::move(*part));
    }
    if (shape.parts.empty()) {
        message = "the mesh spans no volume";
        return std::nullopt;
    }
    if (flat > 0) {
        if (!message.empty()) message += "; ";
        message += std::to_string(flat) + " flat piece(s) left out";
    }
    return shape;
}

}  // namespace engine
