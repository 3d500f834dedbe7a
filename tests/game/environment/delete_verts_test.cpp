/*
 * Builds small strips of separate triangles, gives each to an object with a trimmer, runs a frame
 * and compares the remaining triangle list with the expected one. Strip makes the input and
 * Keeping the expected indices; they agree because triangle i owns vertices 3i to 3i+2. Add puts
 * mesh, filter and trimmer on an object in the fixture's engine. Settings made after Add still
 * count, provided they come before the next RunFrame, since the trim happens there and only once.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/media/mesh.h"
#include "engine/media/renderer.h"
#include "game/environment/delete_verts_by_height.h"

namespace {

using Triangles = std::vector<uint32_t>;

// Triangles side by side along x, triangle i with its corners at the heights heights[i] (a, b, c).
// Normals point sideways on purpose, so a recalculation would show.
std::shared_ptr<engine::Mesh> Strip(const std::vector<glm::vec3>& heights) {
    std::vector<glm::vec3> v, n;
    std::vector<glm::vec2> uv;
    Triangles t;
    for (size_t i = 0; i < heights.size(); ++i) {
        const float x = static_cast<float>(i) * 2.0f;
        for (int k = 0; k < 3; ++k) {
            // The depth k % 2 puts the middle corner at z = 1 and the others at 0, so a triangle
            // has area even when its three heights are equal, as in {5, 5, 5}.
            v.emplace_back(x + static_cast<float>(k) * 0.5f, heights[i][k], static_cast<float>(k % 2));
            n.emplace_back(1, 0, 0);
            uv.emplace_back(static_cast<float>(i), static_cast<float>(k));
            // No vertex is shared between triangles: the index is that of the vertex just added,
            // so the untrimmed list is simply 0, 1, 2, 3 and so on.
            t.push_back(static_cast<uint32_t>(v.size() - 1));
        }
    }
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->SetVertices(v);
    mesh->SetNormals(n);
    mesh->SetUv(uv);
    mesh->SetTriangles(t);
    return mesh;
}

// The triangle list of a strip that keeps the given triangles, in order.
Triangles Keeping(std::initializer_list<uint32_t> kept) {
    Triangles t;
    // Keeping({0, 2}) gives 0, 1, 2, 6, 7, 8: the indices are not renumbered, because trimming
    // leaves the vertices in place.
    for (uint32_t i : kept) t.insert(t.end(), {3 * i, 3 * i + 1, 3 * i + 2});
    return t;
}

class MeshTrimming : public ::testing::Test {
  protected:
    struct Trimmed {
        engine::Object* object;
        game::DeleteVertsByHeight* trim;
        engine::MeshFilter* filter;
        // Follows the filter at each call, because the trim gives the filter a mesh of its own; a
        // pointer taken before the frame would still show the untrimmed one.
        const engine::Mesh& mesh() const { return *filter->mesh; }
    };
    // An object with the mesh and the trimmer; it trims at its first frame, in the next frame run.
    Trimmed Add(std::shared_ptr<engine::Mesh> mesh, float cut, float adjustment = 0.0f,
                glm::vec3 position = glm::vec3(0.0f)) {
        engine::Object& o = engine.CreateObject("trimmed");
        o.transform().localPosition = position;
        auto& filter = o.AddComponent<engine::MeshFilter>();
        filter.mesh = std::move(mesh);
        auto& trim = o.AddComponent<game::DeleteVertsByHeight>();
        trim.heightReferenceFloat = cut;
        trim.errorAdjustment = adjustment;
        return {&o, &trim, &filter};
    }

    engine::Engine engine;
};

TEST_F(MeshTrimming, ATriangleReachingTheCutHeightGoesAndOneAHairBelowItStays) {
    // The largest float below 2, so the test pins the comparison exactly: a corner at 2 removes
    // its triangle, one at this height does not.
    const float hair = std::nextafter(2.0f, 0.0f);
    // Whichever corner is the high one.
    auto mesh = Strip(
        {{2, 0, 1}, {0, 2, 1}, {0, 1, 2}, {hair, 0, 1}, {0, hair, 1}, {0, 1, hair}, {5, 5, 5}, {1, 1, 1}});
    const std::vector<glm::vec3> vertices = mesh->vertices();
    Trimmed t = Add(mesh, 2.0f);
    engine.RunFrame();
    EXPECT_EQ(t.mesh().triangles(), Keeping({3, 4, 5, 7}));
    EXPECT_EQ(t.mesh().vertices(), vertices) << "every vertex stays, used or not";
    EXPECT_FLOAT_EQ(t.trim->cutHeight(), 2.0f);
}

TEST_F(MeshTrimming, TheToleranceMovesTheThreshold) {
    // The highest corners are 1.5, 2.4 and 3.0, and the threshold is the cut plus the adjustment.
    // With 0.5 it is 2.5, which spares the second triangle but not the third; 1.01 gives 3.01 and
    // spares all three; -1.5 gives 0.5 and spares none.
    const struct {
        float adjustment;
        Triangles kept;
    } cases[] = {{0.0f, Keeping({0})}, {0.5f, Keeping({0, 1})}, {1.01f, Keeping({0, 1, 2})}, {-1.5f, {}}};
    for (const auto& c : cases) {
        Trimmed t = Add(Strip({{0, 1, 1.5f}, {0, 1, 2.4f}, {0, 1, 3.0f}}), 2.0f, c.adjustment);
        engine.RunFrame();
        EXPECT_EQ(t.mesh().triangles(), c.kept) << c.adjustment;
        EXPECT_FLOAT_EQ(t.trim->cutHeight(), 2.0f) << "the tolerance is not part of the cut height";
    }
}

TEST_F(MeshTrimming, AReferenceObjectAtHeightTwoLeavesAMeshBelowWholeAndAMeshAboveWithNoTriangles) {
    engine::Object& reference = engine.CreateObject("reference");
    reference.transform().localPosition = {30, 2, -7};
    const struct {
        const char* name;
        std::vector<glm::vec3> heights;
        bool whole;
    } cases[] = {{"below", {{0, 1, 1.9f}, {1.5f, 1.2f, 0}, {-3, -2, -1}}, true},
                 {"above", {{2.1f, 3, 4}, {2, 2, 2}, {9, 8, 7}}, false}};
    for (const auto& c : cases) {
        auto mesh = Strip(c.heights);
        // A full copy taken before the frame, so the comparisons hold even against a trim that
        // edited the mesh in place.
        const engine::Mesh before = *mesh;
        // At -100 the float would remove all the triangles, so the "below" case passes only if the
        // reference's height is used.
        Trimmed t = Add(mesh, -100.0f);  // the float is not used while a reference is set
        t.trim->heightReferenceObject = &reference;
        engine.RunFrame();
        EXPECT_FLOAT_EQ(t.trim->cutHeight(), 2.0f) << c.name;
        EXPECT_EQ(t.mesh().triangles(), c.whole ? before.triangles() : Triangles{}) << c.name;
        EXPECT_EQ(t.mesh().vertices(), before.vertices()) << c.name;
        EXPECT_EQ(t.mesh().uv(), before.uv()) << c.name;
        EXPECT_EQ(t.mesh().normals(), before.normals()) << c.name << ": normals are not recalculated";
    }
}

TEST_F(MeshTrimming, HeightsAreTestedInWorldSpace) {
    // Triangles whose highest corners are at 0.5, 1.5, 2.5 and 3.5 in the mesh; the cut is at 2.
    const std::vector<glm::vec3> heights = {{0, 0.5f, 0}, {1.5f, 0, 0}, {0, 0, 2.5f}, {3.5f, 3, 3}};
    // Stretching by 2 puts the highest corners at 1, 3, 5 and 7, so only the first stays. Turning
    // by 180 degrees about x makes the heights zero or negative, so all four stay.
    const struct {
        const char* name;
        glm::vec3 position;
        glm::vec3 scale;
        glm::vec3 angles;
        Triangles kept;
    } cases[] = {
        {"in place", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, Keeping({0, 1})},
        {"one unit higher", {0, 1, 0}, {1, 1, 1}, {0, 0, 0}, Keeping({0})},
        {"one unit lower", {0, -1, 0}, {1, 1, 1}, {0, 0, 0}, Keeping({0, 1, 2})},
        {"moved sideways", {50, 0, -20}, {1, 1, 1}, {0, 0, 0}, Keeping({0, 1})},
        {"stretched upwards", {0, 0, 0}, {1, 2, 1}, {0, 0, 0}, Keeping({0})},
        {"upside down", {0, 0, 0}, {1, 1, 1}, {180, 0, 0}, Keeping({0, 1, 2, 3})},
    };
    for (const auto& c : cases) {
        engine::Object& parent = engine.CreateObject("parent");
        // The offset sits on the parent while scale and rotation sit on the child, so the right
        // result needs the whole chain of transforms and not just the object's own.
        parent.transform().localPosition = c.position;
        Trimmed t = Add(Strip(heights), 2.0f);
        t.object->SetParent(&parent, false);
        t.object->transform().localScale = c.scale;
        t.object->transform().SetLocalEulerAngles(c.angles);
        engine.RunFrame();
        EXPECT_EQ(t.mesh().triangles(), c.kept) << c.name;
    }
}

TEST_F(MeshTrimming, TheTrimRunsOnceOnItsOwnCopyOfTheMesh) {
    auto shared = Strip({{0, 0, 1}, {0, 0, 3}, {0, 0, 1}});
    const Triangles original = shared->triangles();
    engine::Object& reference = engine.CreateObject("reference");
    reference.transform().localPosition = {0, 2, 0};
    // A cut of 0 would remove all three triangles; the reference at height 2 removes only the
    // middle one.
    Trimmed t = Add(shared, 0.0f);
    t.trim->heightReferenceObject = &reference;
    engine::Object& other = engine.CreateObject("other");
    other.AddComponent<engine::MeshFilter>().mesh = shared;
    engine.RunFrame();
    EXPECT_EQ(t.mesh().triangles(), Keeping({0, 2}));
    EXPECT_EQ(shared->triangles(), original) << "other users of the asset keep the whole mesh";
    EXPECT_EQ(other.GetComponent<engine::MeshFilter>()->mesh->triangles(), original);

    // Later moves of the object or of the reference change nothing.
    const uint64_t version = t.mesh().version();
    // Either move would empty the mesh if the trim ran again: the object's corners would be at 10
    // or more, and the cut would drop to -10.
    t.object->transform().localPosition.y = 10.0f;
    reference.transform().localPosition.y = -10.0f;
    for (int i = 0; i < 3; ++i) engine.RunFrame();
    EXPECT_EQ(t.mesh().version(), version);
    EXPECT_EQ(t.mesh().triangles(), Keeping({0, 2}));
}

TEST_F(MeshTrimming, AMeshItCannotTrimIsReportedAndLeftAsItWas) {
    // Both meshes lie wholly above the cut of 0, so a trim that went ahead would change their
    // triangles.
    auto noUv = Strip({{5, 5, 5}});
    noUv->SetUv({});
    auto badIndex = Strip({{5, 5, 5}});
    // The strip has three vertices, so 7 points past the end.
    badIndex->SetTriangles({0, 1, 7});
    for (const auto& mesh : {noUv, badIndex}) {
        const Triangles before = mesh->triangles();
        // Read afresh in each pass, as objects from earlier passes stay in the engine; exactly one
        // more failure also means that those do not report again.
        const uint64_t failures = engine.failureCount();
        Trimmed t = Add(mesh, 0.0f);
        engine.RunFrame();
        EXPECT_EQ(engine.failureCount(), failures + 1);
        EXPECT_EQ(t.mesh().triangles(), before);
    }
    const uint64_t failures = engine.failureCount();
    // With no mesh filter on the object at all, the trimmer must still report one failure.
    engine.CreateObject("no mesh").AddComponent<game::DeleteVertsByHeight>();
    engine.RunFrame();
    EXPECT_EQ(engine.failureCount(), failures + 1);
}

}  // namespace
