#include <gtest/gtest.h>

#include <cmath>

#include "frontend/crowd_mix.h"

namespace {

using frontend::CrowdMix;

// A hundred hits a second of one 0.2 s clip: at most kMaxCopies sound together, and even if every
// copy peaked at once the crowd stays below the loudness of a few single copies instead of
// twenty of them.
TEST(CrowdMix, AStreamOfOneClipStaysWithinAFewCopiesLoudness) {
    CrowdMix mix;
    int hit = 0;
    size_t stopped = 0;
    float worstSum = 0.0f;
    std::vector<std::pair<double, float>> sounding;  // end, gain
    for (double now = 0.0; now < 2.0; now += 0.01, ++hit) {
        const CrowdMix::Start s = mix.Begin(&hit, 0.2, now);
        std::erase_if(sounding, [now](const auto& v) { return v.first <= now; });
        for (size_t i = 0; i < s.stopOldest; ++i) sounding.erase(sounding.begin());
        stopped += s.stopOldest;
        sounding.emplace_back(now + 0.2, s.gain);
        EXPECT_LE(sounding.size(), CrowdMix::kMaxCopies);
        EXPECT_EQ(mix.Sounding(&hit, now), sounding.size());
        float sum = 0.0f;
        for (const auto& v : sounding) sum += v.second;
        worstSum = std::max(worstSum, sum);
    }
    EXPECT_GT(stopped, 100u);  // twenty would overlap; the oldest gave way
    EXPECT_LT(worstSum, 4.0f);
    EXPECT_GT(worstSum, 2.0f);  // a crowd still sounds bigger than one hit
}

TEST(CrowdMix, CopiesAreCountedPerClipAndFadeOutOfTheCrowd) {
    CrowdMix mix;
    int a = 0, b = 0;
    struct Step {
        const void* clip;
        double now;
        float gain;
    };
    const Step steps[] = {
        {&a, 0.0, 1.0f},                    // alone
        {&a, 0.1, 1.0f / std::sqrt(2.0f)},  // the first still sounds
        {&b, 0.1, 1.0f},                    // another clip is its own crowd
        {&a, 0.2, 1.0f / std::sqrt(3.0f)},
        {&a, 5.0, 1.0f},  // all earlier copies have ended
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.now);
        const CrowdMix::Start start = mix.Begin(s.clip, 0.5, s.now);
        EXPECT_FLOAT_EQ(start.gain, s.gain);
        EXPECT_EQ(start.stopOldest, 0u);
    }
    EXPECT_EQ(mix.Sounding(&a, 5.1), 1u);
    EXPECT_EQ(mix.Sounding(&b, 5.1), 0u);
    EXPECT_EQ(mix.Sounding(nullptr, 0.0), 0u);
}

}  // namespace
