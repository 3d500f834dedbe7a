/*
 * Checks mesh geometry, mesh bookkeeping, materials made from ids, and the copy-on-write rule of
 * the components that use them. The geometry tests walk triangles to prove facing, closure and
 * volume. The bookkeeping tests cover versions, bounds and validation after changes. The last
 * group assigns one shared asset to two components and edits through one of them, then checks that
 * the asset and the other component are unchanged.
 */
#include <cmath>
#include <map>
#include <tuple>

#include <gtest/gtest.h>

#include "engine/content/assets.h"
#include "engine/core/engine.h"
#include "engine/media/material.h"
#include "engine/media/mesh.h"
#include "engine/media/renderer.h"

namespace {

using engine::Mesh;

// One shape with the figures it must meet; volume is compared only when closed is true.
struct PrimitiveCase {
    const char* name;
    Mesh mesh;
    bool closed;
    float volume;    // enclosed volume (closed shapes), faceting allowed for by the tolerance
    glm::vec3 size;  // expected bounds size
};

// Positions welded to a grid, so seams and flat-shaded corners count as one point.
std::tuple<int, int, int> Key(const glm::vec3& p) {
    // Rounds to steps of 0.0001, so 0.50001 and 0.5 both give 5000. Without this, tiny float
    // differences at a seam would look like open edges.
    return {static_cast<int>(std::lround(p.x * 1e4f)), static_cast<int>(std::lround(p.y * 1e4f)),
            static_cast<int>(std::lround(p.z * 1e4f))};
}

TEST(MediaMesh, PrimitivesAreConsistentClosedAndFaceOutwards) {
    const float pi = 3.14159265f;
    // Capsule height includes both caps: radius 0.5 and height 3 leave a straight part of 2, so
    // the volume is pi * 0.25 * 2 plus a sphere of radius 0.5, about 2.094. With height 1 the
    // straight part vanishes.
    const std::vector<PrimitiveCase> cases = {
        {"box", Mesh::Box({2, 3, 4}), true, 24.0f, {2, 3, 4}},
        {"sphere", Mesh::Sphere(1.0f, 24, 16), true, 4.0f / 3.0f * pi, {2, 2, 2}},
        {"capsule",
         Mesh::Capsule(0.5f, 3.0f, 24, 6),
         true,
         pi * 0.25f * 2.0f + 4.0f / 3.0f * pi * 0.125f,
         {1, 3, 1}},
        {"capsule without a straight part",
         Mesh::Capsule(0.5f, 1.0f, 24, 6),
         true,
         4.0f / 3.0f * pi * 0.125f,
         {1, 1, 1}},
        {"cylinder", Mesh::Cylinder(0.5f, 2.0f, 32), true, pi * 0.25f * 2.0f, {1, 2, 1}},
        {"cone", Mesh::Cone(1.0f, 3.0f, 32), true, pi * 3.0f / 3.0f, {2, 3, 2}},
        {"plane", Mesh::Plane({4, 6}, 3), false, 0.0f, {4, 0, 6}},
        {"quad", Mesh::Quad({2, 1}), false, 0.0f, {2, 1, 0}},
    };
    for (const PrimitiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh& m = c.mesh;
        EXPECT_EQ(m.Validate(), "");
        ASSERT_GT(m.triangleCount(), 0u);
        EXPECT_EQ(m.normals().size(), m.vertexCount());
        EXPECT_EQ(m.uv().size(), m.vertexCount());
        for (const glm::vec3& n : m.normals()) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(m.bounds().size()[axis], c.size[axis], 1e-4f);

        // Counts directed edges: the key is (from, to), so the same edge walked the other way is a
        // separate entry.
        std::map<std::pair<std::tuple<int, int, int>, std::tuple<int, int, int>>, int> edges;
        double volume = 0.0;
        const auto& v = m.vertices();
        const auto& t = m.triangles();
        for (size_t i = 0; i < t.size(); i += 3) {
            const glm::vec3 a = v[t[i]], b = v[t[i + 1]], d = v[t[i + 2]];
            const glm::vec3 face = glm::cross(b - a, d - a);
            // Stops before the normalize below, which would divide by zero for a triangle without
            // area.
            ASSERT_GT(glm::length(face), 1e-8f) << "degenerate triangle " << i / 3;
            // The winding agrees with the vertex normals.
            const glm::vec3 normals = m.normals()[t[i]] + m.normals()[t[i + 1]] + m.normals()[t[i + 2]];
            // The limit is loose, about 78 degrees, because smooth vertex normals lean away from
            // the flat face.
            EXPECT_GT(glm::dot(glm::normalize(face), glm::normalize(normals)), 0.2f) << "triangle " << i / 3;
            // Signed volume of the tetrahedron between the origin and this triangle. Over a closed
            // surface the parts outside the shape cancel, leaving the enclosed volume, positive
            // when faces point outward.
            volume += glm::dot(a, glm::cross(b, d)) / 6.0;
            ++edges[{Key(a), Key(b)}];
            ++edges[{Key(b), Key(d)}];
            ++edges[{Key(d), Key(a)}];
        }
        if (!c.closed) continue;
        // Closed: every edge is met once in each direction.
        for (const auto& [edge, count] : edges) {
            // Neighbouring triangles with the same winding walk their shared edge in opposite
            // directions, so a missing reverse means a hole or a flipped triangle.
            auto reverse = edges.find({edge.second, edge.first});
            ASSERT_NE(reverse, edges.end()) << "open edge";
            EXPECT_EQ(count, reverse->second);
        }
        // Flat facets enclose slightly less than the curved shape: a 32-sided cylinder is about
        // 0.6 percent short, well inside the 3 percent allowed.
        EXPECT_NEAR(volume, c.volume, c.volume * 0.03) << "a negative volume means inward faces";
    }
}

TEST(MediaMesh, OpenPrimitivesFaceTheirDocumentedWay) {
    for (const auto& [mesh, facing] :
         {std::pair{Mesh::Plane(), glm::vec3(0, 1, 0)}, {Mesh::Quad(), glm::vec3(0, 0, -1)}}) {
        const auto& v = mesh.vertices();
        const auto& t = mesh.triangles();
        // Just the sign matters, so the cross product is left unnormalised.
        for (size_t i = 0; i < t.size(); i += 3)
            EXPECT_GT(glm::dot(glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]), facing), 0.0f);
    }
}

TEST(MediaMesh, RecalculateNormalsMatchesTheSmoothSphere) {
    Mesh m = Mesh::Sphere(2.0f, 20, 14);
    // Copied first, because RecalculateNormals overwrites the normals it is compared with.
    const std::vector<glm::vec3> built = m.normals();
    m.RecalculateNormals();
    ASSERT_EQ(m.normals().size(), built.size());
    // A dot product above 0.9 means within about 26 degrees; normals derived from facets need not
    // equal the exact sphere normals.
    for (size_t i = 0; i < built.size(); ++i) EXPECT_GT(glm::dot(m.normals()[i], built[i]), 0.9f) << i;
}

TEST(MediaMesh, EveryChangeTakesANewVersionUniqueAcrossMeshes) {
    Mesh a = Mesh::Box();
    Mesh b = a;  // a copy is another mesh to a renderer
    EXPECT_NE(a.version(), b.version());
    uint64_t seen = a.version();
    // Writing back identical data still counts as a change; the version follows the call, not a
    // comparison of contents.
    a.SetTriangles(a.triangles());
    EXPECT_NE(a.version(), seen);
    seen = a.version();
    a.SetVertices(a.vertices());
    EXPECT_NE(a.version(), seen);
    seen = a.version();
    a.RecalculateNormals();
    EXPECT_NE(a.version(), seen);
    // The copy was never edited, yet the versions must still differ, so a version alone can
    // identify mesh contents across meshes.
    EXPECT_NE(a.version(), b.version());
}

TEST(MediaMesh, SetVerticesRefitsTheBounds) {
    Mesh m;
    // Bounds are taken per axis, so min mixes both points: x and z from the first, y from the
    // second.
    m.SetVertices({{-1, 0, 2}, {3, -4, 5}});
    EXPECT_EQ(m.bounds().min, glm::vec3(-1, -4, 2));
    EXPECT_EQ(m.bounds().max, glm::vec3(3, 0, 5));
    // Emptying the mesh must collapse the bounds and not leave the earlier size of (4, 4, 3).
    m.SetVertices({});
    EXPECT_EQ(m.bounds().size(), glm::vec3(0.0f));
}

TEST(MediaMesh, ValidateNamesWhatIsInconsistent) {
    struct Case {
        const char* what;
        std::function<void(Mesh&)> spoil;
        const char* expected;
    };
    // The setters accept inconsistent data and Validate reports it afterwards. In the bone case
    // all vertices use bone 1 while the single bind pose has index 0.
    const std::vector<Case> cases = {
        {"index out of range",
         [](Mesh& m) {
             m.SetTriangles({0, 1, 99});
         },
         "triangle index 99 out of range"},
        {"partial triangle",
         [](Mesh& m) {
             m.SetTriangles({0, 1});
         },
         "not a multiple of 3"},
        {"normals",
         [](Mesh& m) {
             m.SetNormals({{0, 1, 0}});
         },
         "normal count"},
        {"uv",
         [](Mesh& m) {
             m.SetUv({{0, 0}});
         },
         "texture coordinate count"},
        {"colours", [](Mesh& m) { m.SetColors({glm::vec4(1)}); }, "colour count"},
        {"bone without pose",
         [](Mesh& m) { m.SetSkin(std::vector<uint16_t>(m.vertexCount(), 1), {glm::mat4(1.0f)}); },
         "bone index 1 has no bind pose"},
    };
    for (const Case& c : cases) {
        // Starts from a new box, so the fault found is the one this case put in.
        Mesh m = Mesh::Box();
        c.spoil(m);
        EXPECT_NE(m.Validate().find(c.expected), std::string::npos) << c.what << ": " << m.Validate();
    }
}

TEST(MediaMesh, AssetIdsNameThePrimitives) {
    engine::AssetLibrary assets;
    for (const char* id : {"box", "cube", "sphere", "capsule", "cylinder", "cone", "plane", "quad"}) {
        auto mesh = assets.Find<Mesh>(id);
        ASSERT_NE(mesh, nullptr) << id;
        EXPECT_EQ(mesh->Validate(), "") << id;
        // Equal pointers mean that users of an id share one mesh, which is why edits have to go
        // through a copy.
        EXPECT_EQ(assets.Find<Mesh>(id), mesh) << "cached as one shared asset";
    }
    EXPECT_EQ(assets.Find<Mesh>("teapot"), nullptr);
}

TEST(MediaMaterial, ColourIdsAndNames) {
    struct Case {
        const char* id;
        glm::vec4 color;
        bool transparent;
        bool unlit;
    };
    // The # is optional after the prefix and hex letters may be in either case. Two more digits
    // give alpha: 80 hex is 128, so 128 / 255 is about 0.502, and an alpha below 1 sets
    // transparent.
    const std::vector<Case> cases = {
        {"color:#ff0000", {1, 0, 0, 1}, false, false},
        {"color:#00FF0080", {0, 1, 0, 128.0f / 255.0f}, true, false},
        {"color:336699", {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1}, false, false},
        {"unlit:#ffffffcc", {1, 1, 1, 0xcc / 255.0f}, true, true},
        {"white", {1, 1, 1, 1}, false, false},
    };
    for (const Case& c : cases) {
        auto m = engine::MakeMaterial(c.id);
        ASSERT_NE(m, nullptr) << c.id;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(m->color[i], c.color[i], 1e-6f) << c.id;
        EXPECT_EQ(m->transparent, c.transparent) << c.id;
        EXPECT_EQ(m->unlit, c.unlit) << c.id;
    }
    EXPECT_TRUE(engine::MakeMaterial("water")->transparent);
    // Covers a wrong digit count, non-hex digits, a missing value, a missing prefix and an unknown
    // name; each gives null instead of a default material.
    for (const char* bad : {"color:#ff00", "color:#gg0000", "color:", "#ff0000", "plaid", ""})
        EXPECT_EQ(engine::MakeMaterial(bad), nullptr) << bad;
}

// Holds a new engine for each test, so objects do not carry over between them.
class MediaOwnCopies : public ::testing::Test {
  protected:
    engine::Engine engine;
};

TEST_F(MediaOwnCopies, MutableMeshLeavesTheSharedAssetAlone) {
    auto shared = std::make_shared<Mesh>(Mesh::Box());
    const auto original = shared->vertices();
    auto& a = engine.CreateObject("a").AddComponent<engine::MeshFilter>();
    auto& b = engine.CreateObject("b").AddComponent<engine::MeshFilter>();
    a.mesh = b.mesh = shared;

    // The first call replaces the filter's shared mesh with a private copy; the checks below show
    // that the asset and the other filter keep theirs.
    Mesh& own = a.MutableMesh();
    own.SetTriangles({});
    EXPECT_EQ(&a.MutableMesh(), &own) << "the second write reuses the copy";
    EXPECT_EQ(shared->vertices(), original);
    EXPECT_EQ(shared->triangleCount(), 12u);
    EXPECT_EQ(b.mesh, shared);

    // A copy of the edited object shares the edit but makes its own copy before writing.
    auto& c = engine.Instantiate(a.object()).GetComponent<engine::MeshFilter>()->MutableMesh();
    // Emptying the clone's mesh must not reach the object it was cloned from, even though both
    // held the same edited mesh until this call.
    c.SetVertices({});
    EXPECT_EQ(a.mesh->vertexCount(), original.size());

    // A newly assigned mesh is shared again.
    a.mesh = shared;
    // Having copied once is not enough: after an assignment the filter must copy again, or the
    // next write would hit the shared asset.
    EXPECT_NE(&a.MutableMesh(), shared.get());
    EXPECT_EQ(shared->triangleCount(), 12u);

    auto& empty = engine.CreateObject("e").AddComponent<engine::MeshFilter>();
    // With no mesh assigned, MutableMesh supplies an empty one to fill.
    EXPECT_EQ(empty.MutableMesh().vertexCount(), 0u);
}

TEST_F(MediaOwnCopies, MutableMaterialFadesOneRendererOnly) {
    auto shared = engine::MakeMaterial("stone");
    auto& a = engine.CreateObject("a").AddComponent<engine::MeshRenderer>();
    auto& b = engine.CreateObject("b").AddComponent<engine::MeshRenderer>();
    a.material = b.material = shared;

    // Reading goes through DrawMaterial and writing through MutableMaterial, so the fade lands on
    // a private copy while the other settings, such as red, are kept.
    a.MutableMaterial().color.a = 0.25f;
    EXPECT_FLOAT_EQ(a.DrawMaterial().color.a, 0.25f);
    EXPECT_FLOAT_EQ(b.DrawMaterial().color.a, 1.0f);
    EXPECT_FLOAT_EQ(shared->color.a, 1.0f);
    EXPECT_EQ(a.DrawMaterial().color.r, shared->color.r);

    auto& copy = *engine.Instantiate(a.object()).GetComponent<engine::MeshRenderer>();
    // The clone must split off its own material here, or the original would change from 0.25 to
    // 0.5.
    copy.MutableMaterial().color.a = 0.5f;
    EXPECT_FLOAT_EQ(a.DrawMaterial().color.a, 0.25f);

    // With no material the renderer draws the default, and its own material starts white.
    auto& bare = engine.CreateObject("c").AddComponent<engine::MeshRenderer>();
    EXPECT_EQ(bare.material, nullptr);
    EXPECT_FLOAT_EQ(bare.DrawMaterial().color.a, 1.0f);
    // Asking for a writable material also installs it, so the field is no longer null afterwards.
    bare.MutableMaterial().color.a = 0.0f;
    EXPECT_NE(bare.material, nullptr);
}

TEST_F(MediaOwnCopies, MeshRendererDrawsItsFiltersMesh) {
    auto& o = engine.CreateObject("o");
    auto& r = o.AddComponent<engine::MeshRenderer>();
    EXPECT_EQ(r.DrawMesh(), nullptr);
    auto& f = o.AddComponent<engine::MeshFilter>();
    f.mesh = std::make_shared<Mesh>(Mesh::Sphere());
    // The filter was added after the renderer and is still found, so the two can be created in
    // either order.
    EXPECT_EQ(r.DrawMesh(), f.mesh.get());
}

}  // namespace
