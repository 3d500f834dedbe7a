/*
 * Checks ballistic path prediction on a headless world: first the single-step integrator against a
 * formula in double precision, then the predictor built on a launcher object. The fixture lays a
 * ground box under a launch from one unit up, so hits, point counts and landing spots can be
 * worked out by hand. A test adjusts the predictor's public settings, fires, then reads the
 * points, the hit and the drawn line from the same predictor. Those results belong to the latest
 * prediction, so values needed later are copied out before the next shot.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/engine.h"
#include "engine/media/line_renderer.h"
#include "engine/media/trajectory_path.h"
#include "engine/media/trajectory_predictor.h"
#include "engine/physics/collider.h"

namespace {

using engine::TrajectoryPredictor;

constexpr glm::vec3 kGravity{0.0f, -9.81f, 0.0f};
constexpr int kGroundLayer = 8;

TEST(TrajectoryStep, MatchesTheClosedFormFlightAndComposes) {
    struct Case {
        const char* name;
        float drag;
    };
    // The tiny drag sits just under the 1e-6 switch below. Dividing by so small a k would cancel
    // away most digits even in double, while leaving drag out shifts the result by less than the
    // tolerance.
    const Case cases[] = {{"no drag", 0.0f}, {"tiny drag", 1e-7f}, {"drag", 0.7f}};
    const glm::vec3 p0{0, 1, 0};
    const glm::vec3 v0{0, 8, 10};
    const double t = 1.3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glm::dvec3 expected;
        if (c.drag < 1e-6f) {
            expected = glm::dvec3(p0) + glm::dvec3(v0) * t + 0.5 * glm::dvec3(kGravity) * t * t;
        } else {
            // Under drag the velocity settles at gravity / k, for 0.7 about -14.0 downward, and
            // the gap to it shrinks by exp(-k * t). Integrating that gives the position.
            const double k = c.drag;
            const glm::dvec3 terminal = glm::dvec3(kGravity) / k;
            expected =
                glm::dvec3(p0) + terminal * t + (glm::dvec3(v0) - terminal) * (1.0 - std::exp(-k * t)) / k;
        }
        glm::vec3 once = p0, onceV = v0;
        engine::BallisticStep(once, onceV, kGravity, c.drag, t);
        glm::vec3 many = p0, manyV = v0;
        // 130 steps of 0.01 s cover the same 1.3 s as the single step above, so both must land on
        // the same spot; only float rounding may add up, hence the looser bound.
        for (int i = 0; i < 130; ++i) engine::BallisticStep(many, manyV, kGravity, c.drag, 0.01);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(once[axis], expected[axis], 1e-4);
            EXPECT_NEAR(many[axis], expected[axis], 1e-3);  // stepping adds no integration error
        }
    }
}

// A headless world with a wide ground box whose top face is at y = 0, and a predictor.
class TrajectoryGround : public ::testing::Test {
  protected:
    // Declared first because the references below are made from it, each from a member above it,
    // and it must outlive them all.
    engine::Engine world;
    engine::Object& ground = world.CreateObject("Ground");
    engine::BoxCollider& box = ground.AddComponent<engine::BoxCollider>();
    engine::Object& launcher = world.CreateObject("Launcher");
    TrajectoryPredictor& tp = launcher.AddComponent<TrajectoryPredictor>();

    void SetUp() override {
        ground.layer = kGroundLayer;
        ground.transform().localPosition = {0, -0.5f, 0};
        box.size = {200, 1, 200};
        // At this accuracy a step lasts 0.01 s, which the exact point counts in the tests below
        // rest on.
        tp.accuracy = 0.99f;
        tp.iterationLimit = 600;
        tp.layerMask = 1u << kGroundLayer;
    }
    bool Shoot(float drag = 0.0f) { return tp.Predict({0, 1, 0}, {0, 0, 10}, kGravity, drag); }
    // Where the drag-free parabola from (0, 1, 0) at 10 forward meets y = 0.
    static float LandingZ() { return 10.0f * std::sqrt(2.0f / 9.81f); }
};

TEST_F(TrajectoryGround, PathEndsWhereTheParabolaMeetsTheGround) {
    for (float accuracy : {0.9f, 0.99f}) {
        SCOPED_TRACE(accuracy);
        tp.accuracy = accuracy;
        // Stops here on a miss, since back() on an empty path would be undefined.
        ASSERT_TRUE(Shoot());
        const glm::vec3 end = tp.points().back();
        EXPECT_NEAR(glm::distance(end, glm::vec3(0, 0, LandingZ())), 0.0f, 0.1f);
        // Compared exactly: the last point is the hit itself, not the end of the step that went
        // through the ground.
        EXPECT_EQ(end, tp.hitPoint());
        EXPECT_NEAR(tp.hitNormal().y, 1.0f, 1e-3f);
        EXPECT_EQ(tp.hitCollider(), &box);
        EXPECT_EQ(tp.points().front(), glm::vec3(0, 1, 0));
        // One point per step of flight: about landing time / step points, plus start and end.
        const float steps = std::sqrt(2.0f / 9.81f) / tp.stepSeconds();
        EXPECT_NEAR(static_cast<float>(tp.points().size()), steps + 1.0f, 1.0f);
    }
}

TEST_F(TrajectoryGround, IterationLimitCapsThePoints) {
    struct Case {
        int limit;
        size_t expected;
        bool hit;
    };
    // 40 steps of 0.01 s stay above the ground (it is reached after 0.45 s); 1 still gives a segment.
    const Case cases[] = {{40, 40, false}, {1, 2, false}, {-5, 2, false}, {600, 47, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        tp.iterationLimit = c.limit;
        EXPECT_EQ(Shoot(), c.hit);
        EXPECT_EQ(tp.points().size(), c.expected);
        EXPECT_EQ(tp.hasHit(), c.hit);
    }
}

TEST_F(TrajectoryGround, DragShortensThePath) {
    ASSERT_TRUE(Shoot(0.0f));
    const float plain = tp.hitPoint().z;
    ASSERT_TRUE(Shoot(1.0f));
    const float dragged = tp.hitPoint().z;
    // With drag 1 the landing comes near z = 3.9 against 4.5 without, so the margin of 0.5 holds.
    EXPECT_LT(dragged, plain - 0.5f);
    EXPECT_GT(dragged, 0.0f);
    ASSERT_TRUE(Shoot(-3.0f));  // negative drag counts as none
    EXPECT_FLOAT_EQ(tp.hitPoint().z, plain);
}

TEST_F(TrajectoryGround, OnlyCollidersOnTheMaskEndThePath) {
    struct Case {
        const char* name;
        uint32_t mask;
        bool checkCollision;
        bool hit;
    };
    // The hit comes first, so the misses after it also show that the earlier collider is
    // forgotten. The last case opens every layer, leaving the switch as the only reason for the
    // miss.
    const Case cases[] = {
        {"on the mask", 1u << kGroundLayer, true, true},
        {"other layers", ~(1u << kGroundLayer), true, false},
        {"collision checking off", engine::kAllLayers, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tp.layerMask = c.mask;
        tp.checkCollision = c.checkCollision;
        EXPECT_EQ(Shoot(), c.hit);
        if (!c.hit) {
            // With nothing to stop it, the path runs on to the fixture's iteration limit.
            EXPECT_EQ(tp.points().size(), 600u);
        }
        EXPECT_EQ(tp.hitCollider() != nullptr, c.hit);
    }
}

TEST_F(TrajectoryGround, TriggerVolumesDoNotEndThePath) {
    engine::Object& zone = world.CreateObject("Zone");
    zone.transform().localPosition = {0, 1, 2};
    auto& volume = zone.AddComponent<engine::BoxCollider>();
    volume.isTrigger = true;
    volume.size = {10, 2, 2};  // spans the path between z = 1 and z = 3
    // Every layer is let through, so the zone's layer cannot be why the path ignores it.
    tp.layerMask = engine::kAllLayers;
    ASSERT_TRUE(Shoot());
    EXPECT_EQ(tp.hitCollider(), &box);
    EXPECT_NEAR(tp.hitPoint().z, LandingZ(), 0.1f);
}

TEST_F(TrajectoryGround, ReusedLineIsRedrawnAndKeepsItsDrawingSwitch) {
    tp.drawAfterPrediction = true;
    tp.reuseLine = true;
    tp.lineWidth = 1.0f;
    Shoot();
    engine::LineRenderer* line = launcher.GetComponentInChildren<engine::LineRenderer>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line, tp.line());
    EXPECT_EQ(line->points, tp.points());
    EXPECT_EQ(line->width, 1.0f);

    line->SetEnabled(false);  // hidden by its user; the points keep coming
    // A different launch, so that points left over from the first shot would not match.
    tp.Predict({0, 2, 0}, {0, 0, 5}, kGravity, 0.0f);
    for (int i = 0; i < 5; ++i) world.RunFrame();
    EXPECT_EQ(launcher.children().size(), 1u);
    EXPECT_EQ(line->points, tp.points());
    EXPECT_FALSE(line->enabled());
}

TEST_F(TrajectoryGround, CopyDrawsIntoItsOwnLine) {
    tp.drawAfterPrediction = true;
    tp.reuseLine = true;
    Shoot();
    // A copy by value, taken before the second predictor draws, so the last check would notice a
    // write into the original's line.
    const std::vector<glm::vec3> original = tp.line()->points;
    engine::Object& copy = world.Instantiate(launcher);
    auto* copied = copy.GetComponent<TrajectoryPredictor>();
    copied->Predict({0, 3, 0}, {0, 0, 4}, kGravity, 0.0f);
    EXPECT_EQ(copy.children().size(), 1u);  // found the copied line, made none
    EXPECT_EQ(copied->line(), copy.GetComponentInChildren<engine::LineRenderer>());
    EXPECT_EQ(copied->line()->points, copied->points());
    EXPECT_EQ(tp.line()->points, original);
}

TEST_F(TrajectoryGround, FreshLinesLastTheirLifetime) {
    struct Case {
        float lifetime;
        size_t alive;  // lines present after a prediction every frame
    };
    // One frame, as a per-frame predictor sets it; and 0.1 s, six frames.
    const Case cases[] = {{1.0f / 60.0f, 1}, {0.1f, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lifetime);
        tp.drawAfterPrediction = true;
        tp.reuseLine = false;
        tp.lineLifetime = c.lifetime;
        auto lines = [&] { return launcher.GetComponentsInChildren<engine::LineRenderer>(false).size(); };
        // The frame runs before the shot, so the newest line has not aged when counted. With six
        // frames of life, the lines aged 0 to 5 frames remain; with one frame, just the newest.
        for (int i = 0; i < 20; ++i) {
            world.RunFrame();
            Shoot();
        }
        EXPECT_EQ(lines(), c.alive);
        EXPECT_EQ(tp.line()->points, tp.points());
        // Seven frames outlast the longer lifetime, which also leaves no lines behind for the next
        // case.
        for (int i = 0; i < 7; ++i) world.RunFrame();
        EXPECT_EQ(lines(), 0u);
    }
}

TEST_F(TrajectoryGround, BadNumbersGiveAnEmptyPath) {
    // A good shot first, so the path and hit it leaves must be cleared by the failed one.
    ASSERT_TRUE(Shoot());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(tp.Predict({0, 1, 0}, {0, nan, 10}, kGravity, 0.0f));
    EXPECT_TRUE(tp.points().empty());
    EXPECT_FALSE(tp.hasHit());
    EXPECT_FALSE(tp.Predict({0, 1, 0}, {0, 0, 10}, kGravity, std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(tp.hasHit());
}

}  // namespace
