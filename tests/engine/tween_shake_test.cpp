// Position shake: seeded, around the start position, and back there exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/tween/shake.h"
#include "engine/tween/tweens.h"

namespace {

using engine::Object;

const glm::vec3 kStart(1.5f, 20.0f, -35.0f);

// Runs the game's camera shake (1 s, strength 2, vibrato 5, randomness 12.5, fading) on a fresh
// engine and returns the offset from the start at every frame.
std::vector<glm::vec3> ShakePath(uint64_t seed, glm::vec3* end = nullptr, int* completes = nullptr) {
    engine::Engine e(engine::EngineOptions{.seed = seed});
    Object& rig = e.CreateObject("rig");
    rig.transform().localPosition = {0, 3, 0};
    Object& camera = rig.AddChild("camera");
    camera.transform().localPosition = kStart;
    int done = 0;
    e.tweens().ShakePosition(camera, 1.0f, 2.0f, 5, 12.5f, true).OnComplete([&] { ++done; });
    std::vector<glm::vec3> path;
    for (int i = 0; i < 60; ++i) {
        e.RunFrame();
        path.push_back(camera.transform().localPosition - kStart);
    }
    if (end) *end = camera.transform().localPosition;
    if (completes) *completes = done;
    return path;
}

float Longest(const std::vector<glm::vec3>& path, size_t from, size_t to) {
    float m = 0.0f;
    for (size_t i = from; i < to; ++i) m = std::max(m, glm::length(path[i]));
    return m;
}

TEST(TweenShake, ShakesAroundTheStartAndReturnsThereExactly) {
    glm::vec3 end;
    int completes = 0;
    const auto path = ShakePath(7, &end, &completes);
    EXPECT_EQ(end, kStart);
    EXPECT_EQ(completes, 1);
    EXPECT_GT(Longest(path, 0, 30), 0.5f);  // it does move
    EXPECT_LE(Longest(path, 0, 60), 2.0f * std::sqrt(3.0f) + 1e-4f);
    // Fading: the last swings are smaller than the first ones.
    EXPECT_LT(Longest(path, 45, 59), Longest(path, 0, 15));
}

TEST(TweenShake, TheSameSeedGivesTheSameShake) {
    const auto a = ShakePath(7);
    EXPECT_EQ(a, ShakePath(7));
    EXPECT_NE(a, ShakePath(8));
}

TEST(TweenShake, SwingsFollowTheirParameters) {
    engine::Random random(3);
    const auto fading = engine::MakeShakeOffsets(random, 1.0f, glm::vec3(2.0f), 5, 12.5f, true);
    ASSERT_EQ(fading.size(), 6u);  // five swings, then back to the start
    EXPECT_EQ(fading.back(), glm::vec3(0.0f));
    for (size_t i = 1; i + 1 < fading.size(); ++i) {
        // Each swing heads back across the start, within the randomness of straight opposite.
        const float cosine = glm::dot(glm::normalize(fading[i]), -glm::normalize(fading[i - 1]));
        EXPECT_GE(cosine, std::cos(glm::radians(12.5f)) - 1e-4f) << "swing " << i;
        EXPECT_LT(glm::length(fading[i]), glm::length(fading[i - 1]));
    }

    const auto flat = engine::MakeShakeOffsets(random, 0.5f, {1.0f, 0.0f, 0.0f}, 10, 90.0f, false);
    ASSERT_EQ(flat.size(), 6u);
    for (size_t i = 0; i + 1 < flat.size(); ++i) {
        EXPECT_EQ(flat[i].y, 0.0f);  // no strength on an axis: no movement on it
        EXPECT_EQ(flat[i].z, 0.0f);
    }

    // Too short or no vibrato still swings once, so the shake is never a silent no-op.
    EXPECT_EQ(engine::MakeShakeOffsets(random, 0.01f, glm::vec3(1.0f), 0, 45.0f, true).size(), 2u);
}

TEST(TweenShake, PausingAShakePutsTheTargetBack) {
    engine::Engine e;
    Object& camera = e.CreateObject("camera");
    camera.transform().localPosition = kStart;
    e.tweens().ShakePosition(camera, 1.0f, 2.0f, 5, 12.5f);
    for (int i = 0; i < 10; ++i) e.RunFrame();
    ASSERT_NE(camera.transform().localPosition, kStart);
    // A new shake pauses the old one first; it must not start from a swing.
    e.tweens().PauseAll(camera);
    EXPECT_EQ(camera.transform().localPosition, kStart);
    e.tweens().ShakePosition(camera, 0.5f, 1.0f, 5, 12.5f);
    for (int i = 0; i < 30; ++i) e.RunFrame();
    EXPECT_EQ(camera.transform().localPosition, kStart);
}

}  // namespace
