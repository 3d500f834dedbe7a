/*
 * Checks particle emission, lifetime, playback control, shapes and repeatability by stepping an
 * engine frame by frame. A fixture creates effects with continuous emission off and long
 * lifetimes, and each test turns on what it needs. Its run helper records the particle count after
 * each frame, so tests can pin an event to a frame. Running advances the whole engine, so other
 * effects in the same test move on too.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/media/particle_effect.h"

namespace {

using engine::ParticleEffect;

// Effects at the fixed 1/60 s step; times below keep clear of frame boundaries.
class MediaParticles : public ::testing::Test {
  protected:
    // With no rate and a 10 second life, counts change only through bursts unless a test overrides
    // these values.
    ParticleEffect& Effect(const std::string& name = "fx", engine::Object* parent = nullptr) {
        auto& e = engine.CreateObject(name, parent).AddComponent<ParticleEffect>();
        e.rateOverTime = 0.0f;
        e.startLifetime = {10.0f, 10.0f};
        return e;
    }
    // Runs frames until `seconds` of game time have passed, recording the count after each.
    std::vector<size_t> Run(const ParticleEffect& e, float seconds) {
        std::vector<size_t> counts;
        const double until = engine.time().now + seconds;
        // The small margin keeps rounding in the summed time from adding an extra frame.
        while (engine.time().now + 1e-9 < until) {
            engine.RunFrame();
            counts.push_back(e.particleCount());
        }
        return counts;
    }
    engine::Engine engine;
};

TEST_F(MediaParticles, BurstsEmitExactlyTheirCountWhenTheirTimeIsReached) {
    auto& e = Effect();
    e.looping = false;
    e.duration = 2.0f;
    // Times fall between frames: 0.255 s is 15.3 frames, so the burst shows in frame 16; 1.005 s
    // is 60.3, so it shows in frame 61 and the count becomes 10.
    e.bursts = {{0.255f, 7}, {1.005f, 3}};
    const std::vector<size_t> counts = Run(e, 1.5f);
    // Frame k (1-based) simulates the effect up to k/60 s of its time (it plays from the first).
    for (size_t k = 1; k <= counts.size(); ++k) {
        const double t = static_cast<double>(k) / 60.0;
        // Recomputes the total from time alone, so a burst that is early, late or repeated fails
        // at its exact frame.
        const size_t expected = (t > 0.255 ? 7u : 0u) + (t > 1.005 ? 3u : 0u);
        ASSERT_EQ(counts[k - 1], expected) << "frame " << k;
    }
}

TEST_F(MediaParticles, LoopingRepeatsBurstsEveryCycleAndOneShotEffectsEnd) {
    auto& loop = Effect("loop");
    loop.duration = 0.5f;
    loop.bursts = {{0.0f, 4}};
    auto& once = Effect("once");
    once.looping = false;
    once.duration = 0.5f;
    once.bursts = {{0.0f, 4}};
    Run(loop, 1.26f);  // cycles begin at 0, 0.5 and 1.0
    // Three cycles of 4 give 12, as none has reached its 10 second lifetime yet.
    EXPECT_EQ(loop.particleCount(), 12u);
    EXPECT_TRUE(loop.isPlaying());
    EXPECT_EQ(once.particleCount(), 4u);
    EXPECT_FALSE(once.isPlaying());
    EXPECT_TRUE(once.IsAlive()) << "its particles live on";
}

TEST_F(MediaParticles, ParticlesDieAtTheEndOfTheirLifetime) {
    auto& e = Effect();
    // Lies between 30 frames (0.5 s) and 31 frames (about 0.517 s), so rounding cannot move the
    // death to another frame.
    e.startLifetime = {0.51f, 0.51f};
    e.looping = false;
    e.duration = 5.0f;
    e.bursts = {{0.0f, 5}};
    const std::vector<size_t> counts = Run(e, 1.0f);
    // Born at the end of frame 1, a particle is 30/60 s old after frame 31 and 31/60 after 32.
    EXPECT_EQ(counts[30], 5u);
    // The list counts from 0, so index 31 is frame 32.
    EXPECT_EQ(counts[31], 0u);
    for (const engine::Particle& p : e.particles()) EXPECT_LT(p.age, p.lifetime);
}

TEST_F(MediaParticles, RateOverTimeEmitsEvenlyAndStopLetsTheLiveOnesFinish) {
    auto& e = Effect();
    e.rateOverTime = 60.0f;
    e.startLifetime = {0.3f, 0.3f};
    Run(e, 0.5f);
    const size_t live = e.particleCount();
    EXPECT_NEAR(static_cast<double>(live), 18.0, 1.0);  // 0.3 s worth at 60 per second
    e.Stop();
    EXPECT_FALSE(e.isPlaying());
    EXPECT_TRUE(e.IsAlive());
    // Slightly longer than the 0.3 s lifetime, so the last particle emitted before Stop has time
    // to die.
    const std::vector<size_t> after = Run(e, 0.35f);
    for (size_t k = 1; k < after.size(); ++k) EXPECT_LE(after[k], after[k - 1]) << "no new particles";
    EXPECT_GT(after.front(), 0u);
    EXPECT_EQ(after.back(), 0u);
    EXPECT_FALSE(e.IsAlive());
}

TEST_F(MediaParticles, EmissionSwitchedOffEmitsNothingWhilePlaying) {
    auto& e = Effect();
    e.rateOverTime = 60.0f;
    // Unlike Stop, this leaves the effect playing and its clock running.
    e.emissionEnabled = false;
    Run(e, 0.5f);
    EXPECT_TRUE(e.isPlaying());
    EXPECT_EQ(e.particleCount(), 0u);
    e.emissionEnabled = true;
    Run(e, 0.5f);
    // Half a second at 60 per second gives 30. Time spent with emission off is not made up for, or
    // the count would be near 60.
    EXPECT_NEAR(static_cast<double>(e.particleCount()), 30.0, 1.0);
}

TEST_F(MediaParticles, ReactivationRestartsAndPlayStopActOnTheWholeTree) {
    auto& root = Effect("root");
    root.bursts = {{0.0f, 2}};
    root.duration = 10.0f;
    // Parented to the root's object, which is how calls on the root reach it.
    auto& child = Effect("child", &root.object());
    child.bursts = {{0.0f, 3}};
    child.duration = 10.0f;
    Run(root, 0.1f);
    EXPECT_EQ(root.particleCount() + child.particleCount(), 5u);

    // Off and on again: cleared, then the bursts at 0 fire again.
    root.object().SetActive(false);
    // Checked without running a frame, so deactivation itself must clear the particles.
    EXPECT_EQ(child.particleCount(), 0u);
    EXPECT_FALSE(child.isPlaying());
    root.object().SetActive(true);
    Run(root, 0.1f);
    EXPECT_EQ(root.particleCount() + child.particleCount(), 5u);

    root.Stop();
    EXPECT_FALSE(child.isPlaying());
    // Stop leaves live particles in place, so Clear is needed for the final count of 5 to consist
    // of new ones.
    root.Clear();
    EXPECT_EQ(child.particleCount(), 0u);
    root.Play();
    EXPECT_TRUE(child.isPlaying());
    Run(root, 0.05f);
    EXPECT_EQ(root.particleCount() + child.particleCount(), 5u);
}

TEST_F(MediaParticles, ShapesPlaceAndAimTheParticles) {
    auto& sphere = Effect("sphere");
    sphere.shape = engine::ParticleShape::Sphere;
    sphere.shapeRadius = 2.0f;
    sphere.bursts = {{0.0f, 200}};
    sphere.object().transform().localPosition = {5, 0, 0};
    auto& cone = Effect("cone");
    cone.shape = engine::ParticleShape::Cone;
    cone.coneAngle = 20.0f;
    cone.shapeRadius = 0.5f;
    cone.bursts = {{0.0f, 200}};
    cone.object().transform().SetEulerAngles({-90, 0, 0});  // forward is up
    engine.RunFrame();                                      // born this frame: not yet moved
    ASSERT_EQ(sphere.particleCount(), 200u);
    for (const engine::Particle& p : sphere.particles()) {
        EXPECT_LE(glm::distance(p.position, glm::vec3(5, 0, 0)), 2.0f + 1e-4f);
        // The velocity must point away from the centre; the small negative limit allows for
        // rounding near it.
        EXPECT_GT(glm::dot(p.velocity, p.position - glm::vec3(5, 0, 0)), -1e-4f) << "outwards";
    }
    for (const engine::Particle& p : cone.particles()) {
        EXPECT_NEAR(p.position.y, 0.0f, 1e-4f) << "on the base disc";
        EXPECT_LE(glm::length(p.position), 0.5f + 1e-4f);
        // A direction within 20 degrees of the axis has a dot product of at least cos(20), about
        // 0.94.
        EXPECT_GE(glm::dot(glm::normalize(p.velocity), glm::vec3(0, 1, 0)),
                  std::cos(glm::radians(20.0f)) - 1e-4f);
    }
}

TEST_F(MediaParticles, ScaleGravityColourAndSizeOverLife) {
    auto& e = Effect();
    e.startSize = {0.5f, 0.5f};
    e.startSpeed = {0.0f, 0.0f};
    e.startLifetime = {1.0f, 1.0f};
    e.gravityModifier = 1.0f;
    e.startColor = {1, 1, 1, 1};
    e.endColor = {1, 1, 1, 0};
    e.endSizeFactor = 3.0f;
    e.bursts = {{0.0f, 1}};
    e.duration = 10.0f;
    // Start size follows the scale: 0.5 * 4 gives the 2 expected after the first frame.
    e.object().transform().localScale = glm::vec3(4.0f);
    engine.RunFrame();
    ASSERT_EQ(e.particleCount(), 1u);
    EXPECT_FLOAT_EQ(e.particles()[0].size, 2.0f);
    Run(e, 0.5f);
    const engine::Particle& p = e.particles()[0];
    // At half of a 1 second life alpha is midway from 1 to 0, and the size factor is midway from 1
    // to 3, so the size is 2 * 2 = 4.
    EXPECT_NEAR(p.color.a, 0.5f, 0.02f);
    EXPECT_NEAR(p.size, 2.0f * 2.0f, 0.1f);
    // Half a second of gravity at scale 4 gives about -19.6; the limit of about -17.7 leaves room
    // for stepping, yet unscaled gravity would reach only -4.9.
    EXPECT_LT(p.velocity.y, -9.81f * 4.0f * 0.45f) << "gravity grows with the scale";
}

TEST_F(MediaParticles, SameSeedSameParticlesAndCopiesStartEmpty) {
    // Builds a separate engine per call, so the seed is the one input that differs between runs.
    auto positions = [](uint64_t seed) {
        engine::Engine local(engine::EngineOptions{seed});
        auto& e = local.CreateObject("fx").AddComponent<ParticleEffect>();
        e.shape = engine::ParticleShape::Sphere;
        e.startSpeed = {1.0f, 3.0f};
        for (int i = 0; i < 30; ++i) local.RunFrame();
        std::vector<glm::vec3> out;
        for (const auto& p : e.particles()) out.push_back(p.position);
        return out;
    };
    // Positions are compared exactly, without tolerance, so one seed must repeat the same random
    // draws in the same order.
    EXPECT_EQ(positions(7), positions(7));
    EXPECT_NE(positions(7), positions(8));

    auto& e = Effect();
    e.rateOverTime = 100.0f;
    e.maxParticles = 20;
    // At 100 per second this would emit about 50, so the limit of 20 is really reached.
    Run(e, 0.5f);
    EXPECT_EQ(e.particleCount(), 20u) << "capped";
    auto& copy = *engine.Instantiate(e.object()).GetComponent<ParticleEffect>();
    // Cloning carries over settings such as maxParticles but not the live particles.
    EXPECT_EQ(copy.particleCount(), 0u);
    EXPECT_EQ(copy.maxParticles, 20);
}

}  // namespace
