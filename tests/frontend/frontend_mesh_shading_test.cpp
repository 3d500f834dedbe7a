#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/media/mesh.h"
#include "frontend/egl_context.h"
#include "frontend/gl_renderer.h"
#include "frontend/gl_target.h"

namespace {

// Each batch is drawn by a program built for its shading, and the shadow map keeps only the faces
// turned to the light. A flat caster hangs over a ground seen from straight above, with the light
// slanting in; the ground under the caster's shadow is compared with the ground in the open.
// The caster is a one-sided plane facing the light: a map that kept the wrong faces loses it.
class MeshShading : public ::testing::Test {
  protected:
    static constexpr int kW = 160, kH = 160;

    void SetUp() override {
        std::string error;
        context_ = frontend::EglContext::Create(error);
        if (!context_) GTEST_SKIP() << error;
        renderer_ = frontend::GlRenderer::Create(error);
        ASSERT_NE(renderer_, nullptr) << error;

        // The engine's camera convention: looking along its local +z, the view mirrored into GL's.
        const glm::vec3 eye(0, 20, 0);
        const glm::quat down = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
        const glm::mat4 pose = glm::translate(glm::mat4(1.0f), eye) * glm::mat4_cast(down);
        scene_.hasCamera = true;
        scene_.view.view = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(pose);
        scene_.view.projection = glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 100.0f);
        scene_.view.cameraPosition = eye;
        scene_.view.cameraForward = {0, -1, 0};
        scene_.view.farClip = 100.0f;
        scene_.view.lightDirection = glm::normalize(glm::vec3(-0.5f, -1.0f, 0.0f));
        scene_.view.lightColor = glm::vec3(1.0f);
        scene_.view.fogStart = scene_.view.fogEnd = 1e9f;

        ground_.mesh = &groundMesh_;
        ground_.color = {0.6f, 0.6f, 0.6f, 1.0f};
        // Four metres up: its shadow lands two metres towards -x, clear of the caster itself.
        caster_.mesh = &casterMesh_;
        caster_.model = glm::translate(glm::mat4(1.0f), glm::vec3(0, 4, 0));
        caster_.color = {0.8f, 0.2f, 0.2f, 1.0f};
        caster_.receiveShadows = false;
    }
    void TearDown() override {
        if (!context_) return;
        target_.Delete();
    }

    std::vector<uint8_t> Draw() {
        if (!target_.framebuffer()) target_.Resize({kW, kH});
        scene_.meshes = {ground_, caster_};
        renderer_->Draw(scene_, {kW, kH}, target_.framebuffer());
        return frontend::GlRenderer::ReadPixels({kW, kH}, target_.framebuffer());
    }

    // The RGB where a point on the ground is drawn.
    glm::ivec3 GroundAt(const std::vector<uint8_t>& rgba, glm::vec3 world) const {
        const glm::vec4 clip = scene_.view.projection * scene_.view.view * glm::vec4(world, 1.0f);
        const int x = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * kW);
        const int y = static_cast<int>((clip.y / clip.w * 0.5f + 0.5f) * kH);  // rows bottom-up
        const size_t i = (static_cast<size_t>(y) * kW + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }

    std::unique_ptr<frontend::EglContext> context_;
    std::unique_ptr<frontend::GlRenderer> renderer_;
    frontend::GlTarget target_;
    frontend::FrameScene scene_;
    engine::Mesh groundMesh_ = engine::Mesh::Plane({20.0f, 20.0f});
    engine::Mesh casterMesh_ = engine::Mesh::Plane({2.0f, 2.0f});
    frontend::DrawItem ground_, caster_;
};

TEST_F(MeshShading, ShadowsFallOnlyWhereTheyAreAskedFor) {
    const std::vector<uint8_t> white(4 * 4 * 4, 255);
    const int texture = 0;
    struct Case {
        const char* what;
        bool receives, unlit, shadows, textured;
        bool darker;
    };
    const Case cases[] = {
        {"a lit ground that takes shadows", true, false, true, false, true},
        {"the same with a tiling texture", true, false, true, true, true},
        {"a ground that takes none", false, false, true, false, false},
        {"a light that casts none", true, false, false, false, false},
        {"an unlit ground", true, true, true, false, false},
    };
    for (const Case& c : cases) {
        ground_.receiveShadows = c.receives;
        ground_.unlit = c.unlit;
        ground_.texture = c.textured ? &texture : nullptr;
        scene_.view.shadows = c.shadows;
        scene_.textures.clear();
        if (c.textured) scene_.textures[&texture] = {4, 4, 4, &white, 1, 1.0f};
        const std::vector<uint8_t> pixels = Draw();
        const glm::ivec3 shade = GroundAt(pixels, {-2.0f, 0.0f, 0.0f});
        const glm::ivec3 open = GroundAt(pixels, {4.0f, 0.0f, 3.0f});
        if (c.darker)
            EXPECT_GT(open.x - shade.x, 40) << c.what << ": " << open.x << " in the open, " << shade.x;
        else
            EXPECT_NEAR(open.x, shade.x, 2) << c.what;
        // The caster is seen in its own colour, not the ground's.
        const glm::ivec3 caster = GroundAt(pixels, {0.0f, 4.0f, 0.0f});
        EXPECT_GT(caster.x, caster.y + 40) << c.what;
        if (c.unlit) {
            // Unlit: the colour as authored, whatever the light.
            EXPECT_NEAR(open.x, 153, 2) << c.what;
            EXPECT_NEAR(shade.x, 153, 2) << c.what;
        }
    }
}

}  // namespace

namespace {

// The map covers what the light sees over the view, not the view alone: a caster off the screen
// still darkens the ground on it.
TEST_F(MeshShading, CastersOffTheScreenStillCastOntoIt) {
    // Eight metres up and fourteen to the side, outside the view; its shadow falls at x = 10.
    caster_.model = glm::translate(glm::mat4(1.0f), glm::vec3(14, 8, 0));
    scene_.view.shadows = true;
    const std::vector<uint8_t> pixels = Draw();
    const glm::ivec3 shade = GroundAt(pixels, {10.0f, 0.0f, 0.0f});
    const glm::ivec3 open = GroundAt(pixels, {4.0f, 0.0f, 3.0f});
    EXPECT_GT(open.x - shade.x, 40) << open.x << " in the open, " << shade.x;
}

}  // namespace

namespace {

// Flat faces seen from the front are lit per vertex; the rest per pixel. Drawn as a see-through
// surface of full alpha, the same ground is lit per pixel (both sides show): the two must agree
// in the open, in the shade and under a tiling texture.
TEST_F(MeshShading, FlatFacesLookTheSameLitPerVertexAsPerPixel) {
    const std::vector<uint8_t> checks = {255, 255, 255, 255, 90,  90,  90,  255,
                                         90,  90,  90,  255, 255, 255, 255, 255};
    const int texture = 0;
    scene_.view.shadows = true;
    for (bool textured : {false, true}) {
        ground_.texture = textured ? &texture : nullptr;
        scene_.textures.clear();
        if (textured) scene_.textures[&texture] = {2, 2, 4, &checks, 1, 3.0f};
        ground_.transparent = false;
        const std::vector<uint8_t> perVertex = Draw();
        ground_.transparent = true;
        const std::vector<uint8_t> perPixel = Draw();
        for (const glm::vec3 at :
             {glm::vec3(-2, 0, 0), glm::vec3(4, 0, 3), glm::vec3(-6, 0, -5), glm::vec3(5, 0, -4)}) {
            const glm::ivec3 a = GroundAt(perVertex, at), b = GroundAt(perPixel, at);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(a[k], b[k], 1)
                    << (textured ? "textured" : "plain") << " at " << at.x << ", " << at.z;
        }
    }
    ground_.transparent = false;
    ground_.texture = nullptr;
}

// A curved surface keeps its light per pixel: a ground whose corner normals lean outwards has its
// normal straight up in the middle, as a flat one does; lit per vertex it would take the corners'
// light instead, a good deal darker with the light from above.
TEST_F(MeshShading, CurvedSurfacesKeepTheirLightPerPixel) {
    caster_.model = glm::translate(glm::mat4(1.0f), glm::vec3(40, 4, 40));  // out of the way
    scene_.view.shadows = false;
    scene_.view.lightDirection = glm::vec3(0, -1, 0);
    const glm::ivec3 flat = GroundAt(Draw(), {0.0f, 0.0f, 0.0f});
    std::vector<glm::vec3> normals;
    for (const glm::vec3& p : groundMesh_.vertices())
        normals.push_back(glm::normalize(glm::vec3(p.x, 10.0f, p.z) * 0.1f));
    groundMesh_.SetNormals(normals);
    const glm::ivec3 curved = GroundAt(Draw(), {0.0f, 0.0f, 0.0f});
    EXPECT_NEAR(curved.x, flat.x, 2) << "flat " << flat.x << ", curved " << curved.x;
    // The corners do lean: away from the middle the light falls off.
    EXPECT_LT(GroundAt(Draw(), {8.0f, 0.0f, 8.0f}).x, flat.x - 10);
}

// Fog is summed only for batches that reach where it starts, and then in every pixel: a ground
// twenty metres below the camera takes the fog's colour in full once fog closes in before it,
// and none of it when fog starts beyond.
TEST_F(MeshShading, FogFallsOnWhatReachesIt) {
    scene_.view.shadows = false;
    scene_.view.skyHorizon = {0.0f, 0.0f, 1.0f};  // the fog's colour
    struct Case {
        float start, end;
        bool fogged;
    };
    const Case cases[] = {
        {5.0f, 6.0f, true}, {18.0f, 19.0f, true}, {40.0f, 60.0f, false}, {1e9f, 1e9f, false}};
    for (const Case& c : cases) {
        scene_.view.fogStart = c.start;
        scene_.view.fogEnd = c.end;
        const glm::ivec3 ground = GroundAt(Draw(), {6.0f, 0.0f, -6.0f});
        if (c.fogged)
            EXPECT_TRUE(ground.x < 3 && ground.y < 3 && ground.z > 250)
                << "fog from " << c.start << ": " << ground.x << " " << ground.z;
        else
            EXPECT_TRUE(ground.x > 60 && ground.z < 200)
                << "fog from " << c.start << ": " << ground.x << " " << ground.z;
    }
}

}  // namespace
