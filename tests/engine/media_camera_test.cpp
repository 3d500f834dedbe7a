/*
 * Checks how cameras, the main light, render settings and line points behave through an engine.
 * One fixture places a tilted camera and sends world points through its projection and view
 * matrices, so the tests can read clip coordinates. The first tests cover that mapping and its
 * tolerance of odd input. The later ones cover which component is picked as current and how a
 * line's points pass through its transform.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/media/camera.h"
#include "engine/media/light.h"
#include "engine/media/line_renderer.h"

namespace {

using engine::Camera;

class MediaCamera : public ::testing::Test {
  protected:
    MediaCamera() : camera(engine.CreateObject("camera").AddComponent<Camera>()) {
        camera.transform().localPosition = {1, 2, 3};
        camera.transform().SetEulerAngles({10, 30, 0});
        camera.nearClip = 0.5f;
        camera.farClip = 100.0f;
    }
    // Returns clip coordinates before the perspective divide, so callers divide by w themselves
    // and can also test its sign.
    glm::vec4 Clip(const glm::vec3& world) const {
        return camera.ProjectionMatrix(16.0f / 9.0f) * camera.ViewMatrix() * glm::vec4(world, 1.0f);
    }
    // Must be declared before camera: members are initialised in declaration order, and the
    // reference is bound to a component this engine creates.
    engine::Engine engine;
    Camera& camera;
};

TEST_F(MediaCamera, PointsInFrontLandInsideTheFrustumWithoutMirroring) {
    const engine::Transform& t = camera.transform();
    const glm::vec3 eye = t.position();
    struct Case {
        const char* what;
        glm::vec3 point;
        glm::vec3 expectSign;  // sign of x/w, y/w (0: centred)
    };
    const std::vector<Case> cases = {
        {"ahead", eye + t.forward() * 10.0f, {0, 0, 0}},
        {"right", eye + t.forward() * 10.0f + t.right() * 2.0f, {1, 0, 0}},
        {"up", eye + t.forward() * 10.0f + t.up() * 2.0f, {0, 1, 0}},
        {"left and down", eye + t.forward() * 10.0f - t.right() - t.up(), {-1, -1, 0}},
    };
    for (const Case& c : cases) {
        const glm::vec4 clip = Clip(c.point);
        // A zero or negative w would make the divide below meaningless or flip signs, so the case
        // stops here.
        ASSERT_GT(clip.w, 0.0f) << c.what;
        const glm::vec3 ndc = glm::vec3(clip) / clip.w;
        for (int i = 0; i < 3; ++i) EXPECT_LT(std::abs(ndc[i]), 1.0f) << c.what << " axis " << i;
        for (int i = 0; i < 2; ++i) {
            // A zero sign demands a centred axis; otherwise the product must be positive, so -0.1
            // with sign -1 gives 0.1 and passes.
            if (c.expectSign[i] == 0.0f)
                EXPECT_NEAR(ndc[i], 0.0f, 1e-4f) << c.what;
            else
                EXPECT_GT(ndc[i] * c.expectSign[i], 0.01f) << c.what << " axis " << i;
        }
    }
    EXPECT_LT(Clip(eye - t.forward() * 10.0f).w, 0.0f) << "behind";
    const glm::vec4 tooFar = Clip(eye + t.forward() * 150.0f);
    EXPECT_GT(tooFar.z / tooFar.w, 1.0f);
    // Depth runs from -1 at nearClip (0.5) to 1 at farClip (100), which is why 150 units ahead
    // lands above 1.
    const glm::vec4 atNear = Clip(eye + t.forward() * 0.5f);
    EXPECT_NEAR(atNear.z / atNear.w, -1.0f, 1e-4f);
    const glm::vec4 atFar = Clip(eye + t.forward() * 100.0f);
    EXPECT_NEAR(atFar.z / atFar.w, 1.0f, 1e-4f);

    const glm::vec3 viewport =
        camera.WorldToViewportPoint(eye + t.forward() * 10.0f + t.right(), 16.0f / 9.0f);
    EXPECT_GT(viewport.x, 0.5f);
    EXPECT_NEAR(viewport.y, 0.5f, 1e-4f);
    // Viewport x and y are fractions with 0.5 at the centre, while z is the distance ahead in
    // world units.
    EXPECT_NEAR(viewport.z, 10.0f, 1e-3f);
}

TEST_F(MediaCamera, ScaleIsIgnoredAndBadSettingsFallBack) {
    const glm::vec4 before = Clip({0, 0, 20});
    camera.transform().localScale = {3, 0.5f, 2};
    const glm::vec4 after = Clip({0, 0, 20});
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(before[i], after[i], 1e-4f);

    camera.fieldOfView = NAN;
    camera.nearClip = -1.0f;
    camera.farClip = 0.0f;
    // The zero aspect ratio is bad input too; the test asks for finite entries and does not fix
    // the fallback values.
    const glm::mat4 p = camera.ProjectionMatrix(0.0f);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(p[c][r]));
}

TEST_F(MediaCamera, MainCameraAndLightAreTheFirstActiveOnesAndSettingsDefault) {
    auto& second = engine.CreateObject("second").AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(engine), &camera);
    // Disabling the component and deactivating its object both take a camera out of the choice.
    camera.SetEnabled(false);
    EXPECT_EQ(Camera::Main(engine), &second);
    second.object().SetActive(false);
    EXPECT_EQ(Camera::Main(engine), nullptr);

    EXPECT_EQ(engine::DirectionalLight::Main(engine), nullptr);
    auto& sun = engine.CreateObject("sun").AddComponent<engine::DirectionalLight>();
    sun.transform().SetEulerAngles({90, 0, 0});
    EXPECT_EQ(engine::DirectionalLight::Main(engine), &sun);
    EXPECT_NEAR(glm::distance(sun.direction(), glm::vec3(0, -1, 0)), 0.0f, 1e-5f) << "shines down";

    // With no settings object Current still returns usable defaults, unlike the two Main lookups,
    // which return null.
    EXPECT_FALSE(engine::RenderSettings::Current(engine).fog);
    auto& settings = engine.CreateObject("settings").AddComponent<engine::RenderSettings>();
    settings.fog = true;
    EXPECT_EQ(&engine::RenderSettings::Current(engine), &settings);
}

TEST_F(MediaCamera, LinePointsInLocalSpaceComeOutInWorldSpace) {
    auto& line = engine.CreateObject("line").AddComponent<engine::LineRenderer>();
    line.transform().localPosition = {0, 10, 0};
    line.SetPositions({{0, 0, 0}, {1, 0, 0}});
    std::vector<glm::vec3> world;
    line.WorldPoints(world);
    EXPECT_EQ(world, (std::vector<glm::vec3>{{0, 0, 0}, {1, 0, 0}})) << "world space by default";
    line.useWorldSpace = false;
    // The same vector is passed again, so equality also proves that old points are replaced and
    // not appended to.
    line.WorldPoints(world);
    EXPECT_EQ(world, (std::vector<glm::vec3>{{0, 10, 0}, {1, 10, 0}}));
    // GetPosition gives back the stored point, without the transform's offset of 10.
    EXPECT_EQ(line.GetPosition(1), glm::vec3(1, 0, 0));
    EXPECT_THROW(line.GetPosition(2), std::out_of_range);
}

}  // namespace
