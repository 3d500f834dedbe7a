// Meshes on a canvas: drawn with the interface as flat-shaded triangles, never in the world.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/engine.h"
#include "engine/media/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "frontend/scene_collect.h"
#include "frontend/ui_mesh.h"

namespace {

constexpr glm::vec2 kScreen{1280.0f, 720.0f};

// The slot hangs from the canvas's top right corner, so a mesh under it lands in the right place
// only if anchor, offset and the mesh's own transform are all applied. The tests ask
// UiMeshTriangles about a single mesh, or SceneCollector about the whole frame.
class FrontendUiMesh : public ::testing::Test {
  protected:
    FrontendUiMesh() {
        canvas.AddComponent<engine::Canvas>();
        auto& rt = slot.AddComponent<engine::RectTransform>();
        rt.sizeDelta = {48, 48};
        rt.anchorMin = rt.anchorMax = {1, 1};
        // Counted from the anchor at (1280, 720): 1280 - 100 = 1180 and 720 - 60 = 660.
        slot.transform().localPosition = glm::vec3(-100.0f, -60.0f, 0.0f);  // pivot at (1180, 660)
    }
    // A 100-pixel cube hanging under the slot, like a coin under the coin image.
    engine::MeshRenderer& AddCube(engine::Object& parent) {
        engine::Object& o = parent.AddChild("Cube");
        o.transform().localScale = glm::vec3(100.0f);
        o.AddComponent<engine::MeshFilter>().mesh = box;
        auto& r = o.AddComponent<engine::MeshRenderer>();
        r.material =
            std::make_shared<engine::Material>(engine::Material::FromColor({1.0f, 0.8f, 0.2f, 1.0f}));
        return r;
    }
    std::vector<frontend::UiMeshTriangle> Triangles(const engine::MeshRenderer& r) {
        std::vector<frontend::UiMeshTriangle> out;
        frontend::UiMeshTriangles(r, kScreen, out);
        return out;
    }

    engine::Engine engine;
    // Members are initialised in the order they are declared: the canvas needs the engine and the
    // slot needs the canvas, so these lines must keep their order.
    engine::Object& canvas = engine.CreateObject("Canvas");
    engine::Object& slot = canvas.AddChild("Slot");
    std::shared_ptr<engine::Mesh> box = std::make_shared<engine::Mesh>(engine::Mesh::Box());
};

TEST_F(FrontendUiMesh, OnlyTheFacesTowardsTheViewerAreDrawnAroundTheElementsPivot) {
    engine::MeshRenderer& cube = AddCube(slot);
    struct Case {
        const char* name;
        glm::vec3 angles;
        size_t triangles;
        size_t shades;
    };
    // A visible face is two triangles of one shade, so one face gives 2 and 1, and three faces
    // give 6 and 3.
    const Case cases[] = {
        {"face on", {0, 0, 0}, 2, 1},
        {"turned to show three faces", {25, 35, 0}, 6, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cube.transform().SetLocalEulerAngles(c.angles);
        const auto triangles = Triangles(cube);
        ASSERT_EQ(triangles.size(), c.triangles);
        // The colours are compared exactly: both triangles of a face must have the same shade for
        // the set to count faces.
        std::set<std::tuple<float, float, float>> shades;
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (const auto& t : triangles) {
            shades.insert({t.color.r, t.color.g, t.color.b});
            EXPECT_EQ(t.color.a, 1.0f);
            for (const glm::vec2& p : t.corners) {
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
        }
        EXPECT_EQ(shades.size(), c.shades) << "each face lit by its own angle to the light";
        // A unit cube at scale 100 reaches at most sqrt(3) * 50 from its centre, (1180, 660).
        EXPECT_NEAR((lo.x + hi.x) / 2.0f, 1180.0f, 10.0f);
        EXPECT_NEAR((lo.y + hi.y) / 2.0f, 660.0f, 10.0f);
        // Face on, the cube is 100 wide. Its longest diagonal is 100 x sqrt(3), about 173.2, which
        // bounds the width at any angle.
        EXPECT_GE(hi.x - lo.x, 99.0f);
        EXPECT_LE(hi.x - lo.x, 174.0f);
    }
}

TEST_F(FrontendUiMesh, AMeshOnACanvasLeavesTheWorldForTheInterface) {
    engine::MeshRenderer& onCanvas = AddCube(slot);
    engine::Object& world = engine.CreateObject("World");
    world.AddComponent<engine::MeshFilter>().mesh = box;
    world.AddComponent<engine::MeshRenderer>();
    slot.AddComponent<engine::Image>();  // drawn first: the mesh, its child, comes on top

    frontend::SceneCollector collector;
    frontend::FrameScene scene;
    const engine::Canvas& root = *canvas.GetComponent<engine::Canvas>();
    EXPECT_EQ(engine::UiScreenSize(engine, root), root.referenceResolution) << "nothing drawn yet";
    // A size unlike the one used below shows that the screen size follows the latest Collect.
    collector.Collect(engine, glm::ivec2(1600, 1200), scene);
    EXPECT_EQ(engine::UiScreenSize(engine, root), glm::vec2(1600, 1200)) << "the screen last drawn";
    collector.Collect(engine, glm::ivec2(kScreen), scene);
    ASSERT_EQ(scene.meshes.size(), 1u);
    // Both objects share the same mesh, so the model matrix is what tells that the remaining one
    // is the world's.
    EXPECT_EQ(scene.meshes[0].model, world.transform().localToWorld());
    // The slot's image (two triangles), then the cube's front face.
    ASSERT_EQ(scene.ui.vertices().size(), 12u);
    // The last vertex has the cube's shaded blue, which places the cube after the image.
    EXPECT_EQ(scene.ui.vertices().back().color.b, Triangles(onCanvas).back().color.b);

    onCanvas.object().SetActive(false);
    // The scene object is reused, so Collect has to replace the earlier contents; adding to them
    // would make both counts grow.
    collector.Collect(engine, glm::ivec2(kScreen), scene);
    EXPECT_EQ(scene.meshes.size(), 1u) << "hidden, it is drawn nowhere";
    // The six vertices left are the slot's image.
    EXPECT_EQ(scene.ui.vertices().size(), 6u);
}

}  // namespace
