/*
 * Cuts each convex part into Voronoi cells around random seed points and turns every usable cell
 * into a piece with meshes, planes and collider points. CutShape shares out the fragment count by
 * volume and passes one random source through the parts in turn, so the draws spent on one part
 * shift the seeds of those after it. CutPart hands the part's planes to voro++ as walls, whose ids
 * later tell PieceOfCell which plane a face came from. A piece's geometry is relative to its
 * centroid, and its center says where that lies in the shape's frame.
 */
#include "engine/fracture/fracture_cut.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <voro++/voro++.hh>

#include "engine/core/random.h"

namespace engine {
namespace {

// voro++ numbers the six container walls -1 to -6; our planes are -7 downwards.
constexpr int kFirstWallId = -7;

// Fragments per part: by volume, at least one each, largest remainders first.
std::vector<int> ShareByVolume(const FractureShape& shape, int total) {
    const size_t n = shape.parts.size();
    std::vector<int> counts(n, 1);
    const double volume = shape.volume();
    // Ten fragments over volumes 6, 3 and 1 leave 7 to share: 4.2, 2.1 and 0.7 give 4, 2 and 0,
    // and the last one goes to the remainder 0.7, so the counts are 5, 3 and 2. With more parts
    // than fragments each part still gets one, and the sum exceeds the total.
    const int spare = total - static_cast<int>(n);
    if (spare <= 0 || !(volume > 0.0)) return counts;
    std::vector<std::pair<double, size_t>> remainders;
    int given = 0;
    for (size_t i = 0; i < n; ++i) {
        const double exact = spare * shape.parts[i].volume / volume;
        const int whole = static_cast<int>(std::floor(exact));
        counts[i] += whole;
        given += whole;
        remainders.emplace_back(exact - whole, i);
    }
    // A stable sort lets equal remainders keep the order of the parts, so the same shape gets the
    // same counts.
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t k = 0; given < spare && k < remainders.size(); ++k, ++given) ++counts[remainders[k].second];
    return counts;
}

// Seed points inside the part, drawn in its bounds and kept when inside every plane.
std::vector<glm::dvec3> SeedPoints(const ConvexPart& part, int count, Random& random) {
    std::vector<glm::dvec3> out;
    const glm::vec3 lo = part.bounds.min, hi = part.bounds.max;
    // Keeps seeds off the planes, where a cell could come out as a sliver.
    const float margin = 1e-4f * glm::length(part.bounds.size());
    // The attempts are capped (2100 for ten seeds) because a thin slanted part fills little of its
    // bounds. The result may therefore hold fewer seeds than asked for, or none.
    for (int attempt = 0; static_cast<int>(out.size()) < count && attempt < 200 * count + 100; ++attempt) {
        const glm::vec3 p(random.Range(lo.x, hi.x), random.Range(lo.y, hi.y), random.Range(lo.z, hi.z));
        if (part.Contains(p, margin)) out.emplace_back(p);
    }
    return out;
}

// Grows the vertex, normal, texture and index lists of one mesh.
struct MeshLists {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uv;
    std::vector<uint32_t> triangles;

    // A convex polygon, already ordered to face along n; texture coordinates run in units of
    // the shape's frame, projected along the normal's main axis, so neighbours line up.
    void Polygon(const std::vector<glm::dvec3>& points, const glm::dvec3& centroid, const glm::vec3& n) {
        const glm::vec3 a = glm::abs(n);
        // Dropping the normal's main axis avoids a stretched projection. A normal of (0, 1, 0)
        // drops y and takes (x, z) as texture coordinates; on a tie x goes before y and y before
        // z.
        const int drop = a.x >= a.y && a.x >= a.z ? 0 : (a.y >= a.z ? 1 : 2);
        const uint32_t base = static_cast<uint32_t>(positions.size());
        // Each face adds vertices of its own, so an edge keeps a separate normal on either side
        // and is shaded sharp.
        for (const glm::dvec3& p : points) {
            positions.emplace_back(p - centroid);
            normals.push_back(n);
            const glm::vec3 f(p);
            uv.emplace_back(drop == 0 ? f.z : f.x, drop == 1 ? f.z : f.y);
        }
        // A fan from the first point, which is valid because the polygon is convex: five points
        // give (0,1,2), (0,2,3) and (0,3,4).
        for (uint32_t i = 1; i + 1 < points.size(); ++i)
            triangles.insert(triangles.end(), {base, base + i, base + i + 1});
    }
    std::shared_ptr<Mesh> Build() {
        auto mesh = std::make_shared<Mesh>();
        mesh->name = "fragment";
        // The lists are moved out, so Build can be used once per MeshLists; test triangles for
        // emptiness before calling it.
        mesh->SetVertices(std::move(positions));
        mesh->SetNormals(std::move(normals));
        mesh->SetUv(std::move(uv));
        mesh->SetTriangles(std::move(triangles));
        return mesh;
    }
};

struct CellFace {
    int neighbour;
    std::vector<glm::dvec3> points;
    std::vector<int> corners;  // the points' indices in the cell's vertex list
};

// The cell's corners with every face moved in by `inset` (less for a small cell): a corner is
// where its three faces meet once moved; one that is not plainly three faces' (or whose faces
// meet badly) is pulled towards the centroid instead.
std::vector<glm::vec3> InsetCorners(const ConvexPart& cell, const std::vector<std::vector<size_t>>& facesOf,
                                    float inset) {
    // The cell's frame has the centroid at its origin, so each offset is the distance from the
    // centroid to that face.
    float nearest = std::numeric_limits<float>::max();
    for (const CutPlane& p : cell.planes) nearest = std::min(nearest, p.offset);
    // At most a quarter of the way in, so that a small cell does not collapse: with nearest 0.2
    // and inset 0.1, d is 0.05 and pull 0.75.
    const float d = std::min(inset, 0.25f * nearest);
    const float pull = 1.0f - d / nearest;  // moves every face in by at least d
    std::vector<glm::vec3> out;
    out.reserve(cell.corners.size());
    for (size_t i = 0; i < cell.corners.size(); ++i) {
        const glm::vec3 c = cell.corners[i];
        glm::vec3 moved = c * pull;
        if (facesOf[i].size() == 3) {
            const CutPlane& a = cell.planes[facesOf[i][0]];
            const CutPlane& b = cell.planes[facesOf[i][1]];
            const CutPlane& e = cell.planes[facesOf[i][2]];
            // glm builds matrices by columns; the transpose puts the normals in rows, so that rows
            // * p = offsets - d states the three moved planes at once.
            const glm::dmat3 rows = glm::transpose(glm::dmat3(a.normal, b.normal, e.normal));
            // Nearly parallel planes have a determinant near zero and would meet far away, so the
            // pulled corner is kept.
            if (std::abs(glm::determinant(rows)) > 1e-3) {
                const glm::vec3 p(glm::inverse(rows) * glm::dvec3(a.offset - d, b.offset - d, e.offset - d));
                // The solved point lies d inside its own three faces; asking for half of that
                // leaves room for rounding while catching a point outside another face. At a
                // cube's corner the move is about 1.73 d, well under the limit of 4 d.
                if (cell.Contains(p, 0.5f * d) && glm::length(p - c) < 4.0f * d) moved = p;
            }
        }
        out.push_back(moved);
    }
    return out;
}

// Needs at least one vertex, which CutPart guarantees by skipping cells with fewer than four.
// Vertices and face points come in the shape's frame, and the centroid is subtracted here.
FragmentPiece PieceOfCell(const ConvexPart& part, const std::vector<CellFace>& faces,
                          const std::vector<glm::dvec3>& vertices, const glm::dvec3& centroid, double volume,
                          bool separateInside) {
    FragmentPiece piece;
    piece.center = glm::vec3(centroid);
    piece.volume = static_cast<float>(volume);
    for (const glm::dvec3& v : vertices) piece.shape.corners.emplace_back(v - centroid);
    piece.shape.volume = piece.volume;
    piece.shape.bounds.min = piece.shape.bounds.max = piece.shape.corners.front();
    for (const glm::vec3& c : piece.shape.corners) {
        piece.shape.bounds.min = glm::min(piece.shape.bounds.min, c);
        piece.shape.bounds.max = glm::max(piece.shape.bounds.max, c);
    }
    const double extent = glm::length(glm::dvec3(piece.shape.bounds.size()));

    MeshLists surface, inside;
    std::vector<glm::dvec3> points;
    std::vector<std::vector<size_t>> facesOf(vertices.size());
    for (const CellFace& face : faces) {
        // Worked on as a copy, since the order may be reversed below.
        points = face.points;
        glm::dvec3 n(0.0), centre(0.0);
        for (size_t i = 0; i < points.size(); ++i) {
            const glm::dvec3& a = points[i];
            const glm::dvec3& b = points[(i + 1) % points.size()];
            n += glm::dvec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
            centre += a;
        }
        centre /= static_cast<double>(points.size());
        const double area2 = glm::length(n);
        if (!(area2 > 1e-12 * extent * extent)) continue;  // a sliver left by rounding
        n /= area2;
        // The cell is convex and holds its centroid, so the outward side is away from it.
        if (glm::dot(n, centre - centroid) < 0.0) {
            // Normal and point order turn together; flipping one alone would leave the triangles
            // facing against their normals.
            n = -n;
            std::reverse(points.begin(), points.end());
        }
        // Undoes the numbering given in CutPart: neighbour -7 is plane 0 and -9 is plane 2. A
        // container wall such as -3 gives -4 and counts as surface, while a neighbour of 0 or more
        // is another seed and so a cut face.
        const int wall = kFirstWallId - face.neighbour;
        const bool onSurface =
            face.neighbour < 0 && (wall < 0 || part.planes[static_cast<size_t>(wall)].surface);
        // Must run before the push below, while the size is still the index this face's plane will
        // get. Skipped slivers are not entered, so InsetCorners counts only faces that have a
        // plane.
        for (int corner : face.corners)
            facesOf[static_cast<size_t>(corner)].push_back(piece.shape.planes.size());
        piece.shape.planes.push_back(
            {glm::vec3(n), static_cast<float>(glm::dot(n, centre - centroid)), onSurface});
        (onSurface || !separateInside ? surface : inside).Polygon(points, centroid, glm::vec3(n));
    }
    piece.collider = SpreadPoints(InsetCorners(piece.shape, facesOf, kColliderInset), kColliderPoints);
    piece.surface = surface.Build();
    // inside stays null when the cut faces are not kept apart or the cell has none, whereas
    // surface is built even if it holds no triangles.
    if (separateInside && !inside.triangles.empty()) piece.inside = inside.Build();
    return piece;
}

// The cells of one part, in the order of their seed points.
void CutPart(const ConvexPart& part, int count, Random& random, bool separateInside,
             std::vector<FragmentPiece>& out) {
    const std::vector<glm::dvec3> seeds = SeedPoints(part, count, random);
    if (seeds.empty()) return;
    const glm::dvec3 size(part.bounds.size());
    // The container is slightly larger than the part, so the part's own planes do the clipping
    // rather than the box; the constant keeps some thickness for a tiny part.
    const glm::dvec3 pad = glm::dvec3(1e-3 * glm::length(size) + 1e-6);
    const glm::dvec3 lo = glm::dvec3(part.bounds.min) - pad, hi = glm::dvec3(part.bounds.max) + pad;
    // About five seeds per block of the container's grid.
    const double side = std::cbrt((hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z) /
                                  std::max(1.0, static_cast<double>(seeds.size()) / 5.0));
    // Twenty seeds in a 4 by 1 by 1 box give a side of about 1 and so 4, 1 and 1 blocks. The clamp
    // keeps at least one block and bounds the grid for long, thin parts.
    auto blocks = [&](double extent) {
        return std::clamp(static_cast<int>(std::lround(extent / side)), 1, 32);
    };

    std::vector<voro::wall_plane> walls;
    walls.reserve(part.planes.size());
    for (size_t i = 0; i < part.planes.size(); ++i) {
        const CutPlane& p = part.planes[i];
        walls.emplace_back(p.normal.x, p.normal.y, p.normal.z, p.offset, kFirstWallId - static_cast<int>(i));
    }
    voro::container con(lo.x, hi.x, lo.y, hi.y, lo.z, hi.z, blocks(hi.x - lo.x), blocks(hi.y - lo.y),
                        blocks(hi.z - lo.z), false, false, false, 8);
    // The container stores pointers to the walls, so the vector must be complete before this loop
    // and outlive con.
    for (voro::wall_plane& w : walls) con.add_wall(w);
    for (size_t i = 0; i < seeds.size(); ++i)
        con.put(static_cast<int>(i), seeds[i].x, seeds[i].y, seeds[i].z);

    // The loop visits cells block by block; keying them by seed index restores the seed order.
    std::map<int, FragmentPiece> cells;
    voro::c_loop_all loop(con);
    voro::voronoicell_neighbor cell;
    std::vector<int> neighbours, faceVertices;
    std::vector<double> coords;
    std::vector<glm::dvec3> vertices;
    std::vector<CellFace> faces;
    if (loop.start()) do {
            // A cell that is cut away entirely reports false. The continue jumps to loop.inc() in
            // the loop's condition, so skipping still moves on.
            if (!con.compute_cell(cell, loop)) continue;
            double x, y, z, cx, cy, cz;
            loop.pos(x, y, z);
            cell.neighbors(neighbours);
            cell.face_vertices(faceVertices);
            cell.vertices(x, y, z, coords);
            // The centroid is relative to the seed, unlike the vertices fetched with x, y, z,
            // which is why the seed's position is added to it below.
            cell.centroid(cx, cy, cz);
            vertices.clear();
            for (size_t i = 0; i + 2 < coords.size(); i += 3)
                vertices.emplace_back(coords[i], coords[i + 1], coords[i + 2]);
            faces.clear();
            // faceVertices is one flat list, a count followed by that many vertex indices for each
            // face. After a first face of 4 vertices, k is 5 and points at the next count.
            for (size_t f = 0, k = 0; f < neighbours.size() && k < faceVertices.size(); ++f) {
                const int n = faceVertices[k];
                CellFace face{neighbours[f], {}, {}};
                for (int i = 0; i < n; ++i) {
                    face.corners.push_back(faceVertices[k + 1 + i]);
                    face.points.push_back(vertices[static_cast<size_t>(faceVertices[k + 1 + i])]);
                }
                faces.push_back(std::move(face));
                k += static_cast<size_t>(n) + 1;
            }
            const double volume = cell.volume();
            if (vertices.size() < 4 || !(volume > 0.0)) continue;
            cells.emplace(loop.pid(), PieceOfCell(part, faces, vertices, glm::dvec3(x + cx, y + cy, z + cz),
                                                  volume, separateInside));
        } while (loop.inc());
    for (auto& [id, piece] : cells) out.push_back(std::move(piece));
}

}  // namespace

float FractureCut::volume() const {
    float v = 0.0f;
    for (const FragmentPiece& p : pieces) v += p.volume;
    return v;
}

FractureCut CutShape(const FractureShape& shape, const CutSettings& settings) {
    FractureCut cut;
    Random random(settings.seed);
    // A count below 1 is raised to 1, so a shape with volume is still given a seed to draw.
    const std::vector<int> counts = ShareByVolume(shape, std::max(settings.fragments, 1));
    for (size_t i = 0; i < shape.parts.size(); ++i)
        if (shape.parts[i].volume > 0.0f)
            CutPart(shape.parts[i], counts[i], random, settings.separateInside, cut.pieces);
    return cut;
}

}  // namespace engine
