// The cut on its own: shapes from boxes and meshes, Voronoi cells clipped to them.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/fracture/convex_shape.h"
#include "engine/fracture/fracture_cut.h"
#include "tests/engine/fracture_fixture.h"

using namespace engine;
using fracture_test::EnclosedVolume;

namespace {

FractureShape FromMesh(const Mesh& mesh) {
    std::string message;
    std::optional<FractureShape> shape = MeshShape(mesh, message);
    EXPECT_TRUE(shape) << message;
    return shape ? *shape : FractureShape{};
}

FractureShape Box(glm::vec3 size, glm::vec3 center = glm::vec3(0.0f)) {
    return FractureShape{{*BoxPart(center, size)}};
}

// Two boxes side by side with a gap: an L-shaped building authored as two convex pieces.
Mesh TwoPieceMesh() {
    Mesh a = Mesh::Box({4, 3, 4}), b = Mesh::Box({2, 2, 6});
    std::vector<glm::vec3> v = a.vertices();
    std::vector<uint32_t> t = a.triangles();
    for (const glm::vec3& p : b.vertices()) v.push_back(p + glm::vec3(3.5f, -0.5f, 1.0f));
    for (uint32_t i : b.triangles()) t.push_back(i + static_cast<uint32_t>(a.vertexCount()));
    Mesh m;
    m.SetVertices(std::move(v));
    m.SetTriangles(std::move(t));
    return m;
}

// Every triangle of the fragment is wound along its face's normal, the normal points away from
// the centroid (the origin of its meshes), and no corner lies in front of any face: a convex
// solid whose faces point out.
void ExpectConvexOutward(const FragmentPiece& piece, const std::string& where) {
    std::vector<glm::vec3> corners;
    for (const Mesh* m : {piece.surface.get(), piece.inside.get()})
        if (m) corners.insert(corners.end(), m->vertices().begin(), m->vertices().end());
    const float size = glm::length(piece.shape.bounds.size());
    for (const Mesh* m : {piece.surface.get(), piece.inside.get()}) {
        if (!m) continue;
        ASSERT_EQ(m->Validate(), "") << where;
        const auto& v = m->vertices();
        const auto& t = m->triangles();
        for (size_t i = 0; i < t.size(); i += 3) {
            const glm::vec3 n = m->normals()[t[i]];
            ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f) << where;
            const glm::vec3 facing = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
            // Slivers left by rounding have no reliable direction of their own.
            if (glm::length(facing) > 1e-4f * size * size) {
                ASSERT_GT(glm::dot(glm::normalize(facing), n), 0.99f)
                    << where << ": wound against its normal";
            }
            for (int k = 1; k < 3; ++k) ASSERT_EQ(m->normals()[t[i + k]], n) << where << ": not flat";
            const float offset = glm::dot(n, v[t[i]]);
            ASSERT_GT(offset, 0.0f) << where << ": a face turned towards the inside";
            for (const glm::vec3& c : corners) ASSERT_LE(glm::dot(n, c), offset + 1e-5f * size) << where;
        }
    }
}

double Volume(const FractureCut& cut) {
    double sum = 0.0;
    for (const FragmentPiece& p : cut.pieces) sum += EnclosedVolume({p.surface.get(), p.inside.get()});
    return sum;
}

}  // namespace

// ---- volume, convexity and containment over shapes and counts ----

struct ShapeCase {
    const char* name;
    std::function<FractureShape()> make;
    double volume;  // worked out by hand
};

class FractureCutShapes : public ::testing::TestWithParam<std::tuple<ShapeCase, int>> {};

TEST_P(FractureCutShapes, FragmentsFillTheShapeAndAreConvexWithOutwardFaces) {
    const auto& [shapeCase, count] = GetParam();
    const FractureShape shape = shapeCase.make();
    ASSERT_NEAR(shape.volume(), shapeCase.volume, 1e-3 * shapeCase.volume);
    const FractureCut cut = CutShape(shape, {count, 11, true});

    EXPECT_EQ(static_cast<int>(cut.pieces.size()),
              std::max<int>(count, static_cast<int>(shape.parts.size())));
    // Measured from the fragments' own meshes, so open or inward-wound meshes fail too.
    EXPECT_NEAR(Volume(cut), shapeCase.volume, 0.01 * shapeCase.volume);
    for (size_t i = 0; i < cut.pieces.size(); ++i) {
        const FragmentPiece& p = cut.pieces[i];
        const std::string where = std::string(shapeCase.name) + " piece " + std::to_string(i);
        EXPECT_NEAR(EnclosedVolume({p.surface.get(), p.inside.get()}), p.volume, 1e-3 * p.volume + 1e-6)
            << where;
        ExpectConvexOutward(p, where);
        // The collider sits inside the cell, by a little: neighbours start apart.
        EXPECT_LE(p.collider.size(), kColliderPoints) << where;
        for (const glm::vec3& c : p.collider) ASSERT_TRUE(p.shape.Contains(c, 1e-3f)) << where;
        std::optional<ConvexPart> collider = HullPart(p.collider);
        ASSERT_TRUE(collider) << where;
        EXPECT_GT(collider->volume, 0.4f * p.volume) << where;
        // Every corner inside the shape: the pieces do not stick out of what was cut.
        bool inside = false;
        for (const glm::vec3& c : p.shape.corners) {
            inside = false;
            for (const ConvexPart& part : shape.parts) inside = inside || part.Contains(p.center + c, -1e-5f);
            ASSERT_TRUE(inside) << where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    HouseParts, FractureCutShapes,
    ::testing::Combine(
        ::testing::Values(ShapeCase{"box 4x3x4",
                                    [] {
                                        return Box({4, 3, 4}, {1, 1.5f, -2});
                                    },
                                    48.0},
                          ShapeCase{"unit box mesh scaled to 4x3x4",
                                    [] {
                                        return FromMesh(Mesh::Box()).Scaled({4, 3, 4});
                                    },
                                    48.0},
                          ShapeCase{"mirrored box mesh",
                                    [] {
                                        return FromMesh(Mesh::Box()).Scaled({-2, 1, 1});
                                    },
                                    2.0},
                          ShapeCase{"roof prism mesh",
                                    [] { return FromMesh(fracture_test::RoofMesh(4, 2, 5)); }, 20.0},
                          // A 16-sided prism: n/2 r^2 sin(2 pi / n) times the height.
                          ShapeCase{"cylinder mesh", [] { return FromMesh(Mesh::Cylinder(1.0f, 2.0f, 16)); },
                                    16 * 0.5 * std::sin(2 * 3.14159265358979 / 16) * 2.0},
                          ShapeCase{"two-piece mesh", [] { return FromMesh(TwoPieceMesh()); }, 48.0 + 24.0}),
        ::testing::Values(1, 10, 30, 100)),
    [](const auto& param) {
        std::string n =
            std::string(std::get<0>(param.param).name) + "_" + std::to_string(std::get<1>(param.param));
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// ---- faces on the surface and cut faces ----

TEST(FractureCut, SurfaceFacesCoverTheBoxAndCutFacesLieInside) {
    const glm::vec3 half(2.0f, 1.5f, 2.0f);
    const FractureCut cut = CutShape(Box(half * 2.0f), {30, 4, true});
    auto onBoxFace = [&](const glm::vec3& p) {
        for (int a = 0; a < 3; ++a)
            if (std::abs(std::abs(p[a]) - half[a]) < 1e-4f) return true;
        return false;
    };
    double surfaceArea = 0.0;
    int insideFaces = 0;
    for (const FragmentPiece& p : cut.pieces) {
        const auto& t = p.surface->triangles();
        const auto& v = p.surface->vertices();
        for (size_t i = 0; i < t.size(); i += 3) {
            // All three corners on one side of the box.
            const glm::vec3 a = p.center + v[t[i]], b = p.center + v[t[i + 1]], c = p.center + v[t[i + 2]];
            bool shared = false;
            for (int ax = 0; ax < 3; ++ax)
                for (float s : {-1.0f, 1.0f})
                    shared = shared || (std::abs(a[ax] - s * half[ax]) < 1e-4f &&
                                        std::abs(b[ax] - s * half[ax]) < 1e-4f &&
                                        std::abs(c[ax] - s * half[ax]) < 1e-4f);
            ASSERT_TRUE(shared) << "a surface triangle off the box's sides";
        }
        surfaceArea += fracture_test::SurfaceArea(*p.surface);
        if (!p.inside) continue;
        const auto& ti = p.inside->triangles();
        const auto& vi = p.inside->vertices();
        for (size_t i = 0; i < ti.size(); i += 3) {
            const glm::vec3 mid = p.center + (vi[ti[i]] + vi[ti[i + 1]] + vi[ti[i + 2]]) / 3.0f;
            EXPECT_FALSE(onBoxFace(mid)) << "a cut face on the box's side";
            ++insideFaces;
        }
    }
    EXPECT_NEAR(surfaceArea, 2.0 * (4 * 3 + 3 * 4 + 4 * 4), 1e-3);
    EXPECT_GT(insideFaces, 30);
}

TEST(FractureCut, WithoutSeparateInsideEveryFaceIsInTheSurfaceMesh) {
    const FractureCut cut = CutShape(Box({4, 3, 4}), {10, 4, false});
    for (const FragmentPiece& p : cut.pieces) {
        EXPECT_EQ(p.inside, nullptr);
        EXPECT_NEAR(EnclosedVolume({p.surface.get()}), p.volume, 1e-3 * p.volume);
    }
}

// A fragment cut again keeps the object's surface in the surface mesh and its own cut faces inside.
TEST(FractureCut, AFragmentCutAgainKeepsWhichFacesAreSurface) {
    const glm::vec3 half(2.0f, 1.5f, 2.0f);
    const FractureCut cut = CutShape(Box(half * 2.0f), {8, 9, true});
    for (size_t i = 0; i < cut.pieces.size(); ++i) {
        const FragmentPiece& p = cut.pieces[i];
        const FractureCut again = CutShape(FractureShape{{p.shape}}, {4, 3, true});
        ASSERT_EQ(again.pieces.size(), 4u);
        EXPECT_NEAR(Volume(again), p.volume, 0.01 * p.volume);
        double surface = 0.0;
        for (const FragmentPiece& q : again.pieces) {
            ExpectConvexOutward(q, "piece " + std::to_string(i));
            for (const glm::vec3& c : q.shape.corners) ASSERT_TRUE(p.shape.Contains(q.center + c, -1e-5f));
            surface += fracture_test::SurfaceArea(*q.surface);
        }
        EXPECT_NEAR(surface, fracture_test::SurfaceArea(*p.surface), 1e-3) << "piece " << i;
    }
}

// ---- the seed ----

TEST(FractureCut, TheSameSeedGivesTheSameFragmentsAndAnotherSeedOthers) {
    const FractureShape roof = FromMesh(fracture_test::RoofMesh(4, 2, 5));
    auto corners = [&](uint64_t seed) {
        std::vector<glm::vec3> out;
        for (const FragmentPiece& p : CutShape(roof, {30, seed, true}).pieces) {
            out.push_back(p.center);
            out.insert(out.end(), p.surface->vertices().begin(), p.surface->vertices().end());
        }
        return out;
    };
    EXPECT_EQ(corners(77), corners(77));
    EXPECT_NE(corners(77), corners(78));
}

// ---- shares between pieces of a mesh ----

TEST(FractureCut, APieceGetsFragmentsByItsShareOfTheVolume) {
    const FractureShape shape = FromMesh(TwoPieceMesh());
    ASSERT_EQ(shape.parts.size(), 2u);
    const FractureCut cut = CutShape(shape, {30, 2, true});
    int inBig = 0;
    for (const FragmentPiece& p : cut.pieces) inBig += shape.parts[0].Contains(p.center);
    EXPECT_EQ(inBig, 20);  // 48 of the 72 cubic units
    EXPECT_EQ(cut.pieces.size(), 30u);
    // Fewer fragments than pieces: each piece still breaks off whole.
    EXPECT_EQ(CutShape(shape, {1, 2, true}).pieces.size(), 2u);
}

// ---- shapes that cannot be cut, or only as their hull ----

TEST(FractureShapeFromMesh, MeshesWithoutVolumeAreRefusedWithAReason) {
    Mesh empty;
    Mesh nonFinite;
    nonFinite.SetVertices({{NAN, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    struct Case {
        const char* name;
        const Mesh* mesh;
    };
    const Mesh flat = Mesh::Plane({4, 4});
    for (const Case& c :
         {Case{"no vertices", &empty}, Case{"flat plane", &flat}, Case{"a NaN corner", &nonFinite}}) {
        std::string message;
        EXPECT_FALSE(MeshShape(*c.mesh, message)) << c.name;
        EXPECT_FALSE(message.empty()) << c.name;
    }
}

TEST(FractureShapeFromMesh, ANonConvexPieceBreaksAsItsHullAndIsNamed) {
    // A box with its top face pushed down into a dent: closed, but not convex.
    Mesh dented = Mesh::Box({2, 2, 2});
    std::vector<glm::vec3> v = dented.vertices();
    v.push_back({0, 0.2f, 0});  // apex of the dent
    const uint32_t apex = static_cast<uint32_t>(v.size() - 1);
    std::vector<uint32_t> t;
    const auto& old = dented.triangles();
    for (size_t i = 0; i < old.size(); i += 3) {
        if (v[old[i]].y > 0.99f && v[old[i + 1]].y > 0.99f && v[old[i + 2]].y > 0.99f) {
            // Replace each top triangle by a fan into the dent (same winding).
            for (int k = 0; k < 3; ++k) t.insert(t.end(), {old[i + k], old[i + (k + 1) % 3], apex});
            continue;
        }
        t.insert(t.end(), {old[i], old[i + 1], old[i + 2]});
    }
    dented.SetVertices(v);
    dented.SetTriangles(t);
    std::string message;
    std::optional<FractureShape> shape = MeshShape(dented, message);
    ASSERT_TRUE(shape);
    EXPECT_NEAR(shape->volume(), 8.0f, 1e-3f);
    EXPECT_NE(message.find("hull"), std::string::npos) << message;

    std::string none;
    ASSERT_TRUE(MeshShape(Mesh::Box(), none));
    EXPECT_EQ(none, "");
}

TEST(FractureShape, ScalingMovesPlanesAndCornersTogether) {
    const ConvexPart roof = FromMesh(fracture_test::RoofMesh(4, 2, 5)).parts.at(0);
    const glm::vec3 scale(2.0f, 0.5f, -1.0f);
    const ConvexPart scaled = roof.Scaled(scale);
    EXPECT_NEAR(scaled.volume, roof.volume, 1e-4f);
    for (const glm::vec3& c : roof.corners) EXPECT_TRUE(scaled.Contains(c * scale, -1e-4f));
    EXPECT_TRUE(scaled.Contains(glm::vec3(0, 0.5f, 0) * scale, 0.0f));
    EXPECT_FALSE(scaled.Contains(glm::vec3(0, 2.1f, 0) * scale, 0.0f));  // above the ridge
    EXPECT_EQ(roof.Scaled({1, 0, 1}).volume, 0.0f);
}
