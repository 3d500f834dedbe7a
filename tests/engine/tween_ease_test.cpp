// Ease curves: exact ends, the library's shapes in between, and the blinking eases.
#include <gtest/gtest.h>

#include <cmath>

#include <tweeny/easing.h>

#include "engine/tween/ease.h"

namespace {

using engine::Ease;
using engine::EvaluateEase;
using E = tweeny::easing;

// Lets the tests walk the eases by index, and also build values outside the enum such as At(-1).
Ease At(int i) {
    return static_cast<Ease>(i);
}

// Ends are compared exactly, with no tolerance, and progress outside 0 to 1 is held at the nearer
// end: -0.5 gives 0 and 1.5 gives 1.
TEST(TweenEase, EveryEaseStartsAtZeroAndEndsAtOneExactly) {
    for (int i = 0; i < engine::kEaseCount; ++i) {
        SCOPED_TRACE(engine::EaseName(At(i)));
        EXPECT_EQ(EvaluateEase(At(i), 0.0f), 0.0f);
        EXPECT_EQ(EvaluateEase(At(i), 1.0f), 1.0f);
        EXPECT_EQ(EvaluateEase(At(i), -0.5f), 0.0f);
        EXPECT_EQ(EvaluateEase(At(i), 1.5f), 1.0f);
    }
}

TEST(TweenEase, MidValuesFollowTheCurveLibrary) {
    struct Case {
        Ease ease;
        // A plain function pointer is enough, as the lambdas below capture nothing. Running the
        // library from 0 to 1 returns the curve's own value at t.
        float (*curve)(float);
    };
    const Case cases[] = {
        {Ease::Linear, [](float t) { return E::linear.run(t, 0.0f, 1.0f); }},
        {Ease::QuadraticInOut, [](float t) { return E::quadraticInOut.run(t, 0.0f, 1.0f); }},
        {Ease::CubicOut, [](float t) { return E::cubicOut.run(t, 0.0f, 1.0f); }},
        {Ease::QuinticIn, [](float t) { return E::quinticIn.run(t, 0.0f, 1.0f); }},
        {Ease::SinusoidalInOut, [](float t) { return E::sinusoidalInOut.run(t, 0.0f, 1.0f); }},
        {Ease::ExponentialOut, [](float t) { return E::exponentialOut.run(t, 0.0f, 1.0f); }},
        {Ease::CircularIn, [](float t) { return E::circularIn.run(t, 0.0f, 1.0f); }},
        {Ease::BounceOut, [](float t) { return E::bounceOut.run(t, 0.0f, 1.0f); }},
        {Ease::ElasticInOut, [](float t) { return E::elasticInOut.run(t, 0.0f, 1.0f); }},
        {Ease::BackIn, [](float t) { return E::backIn.run(t, 0.0f, 1.0f); }},
        {Ease::BackOut, [](float t) { return E::backOut.run(t, 0.0f, 1.0f); }},
    };
    for (const Case& c : cases)
        for (float t : {0.1f, 0.25f, 0.5f, 0.8f}) {
            SCOPED_TRACE(std::string(engine::EaseName(c.ease)) + " at " + std::to_string(t));
            EXPECT_FLOAT_EQ(EvaluateEase(c.ease, t), c.curve(t));
        }
}

TEST(TweenEase, ShapesTheGameReliesOn) {
    // Worked by hand, independent of the library: 0.5 squared is 0.25, and 1 - 0.5 cubed is 0.875.
    EXPECT_FLOAT_EQ(EvaluateEase(Ease::QuadraticIn, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(EvaluateEase(Ease::CubicOut, 0.5f), 0.875f);
    // Back-in pulls back before the start; back-out overshoots the end.
    EXPECT_LT(EvaluateEase(Ease::BackIn, 0.2f), 0.0f);
    EXPECT_GT(EvaluateEase(Ease::BackOut, 0.8f), 1.0f);
}

TEST(TweenEase, FlashEasesBlinkInsideTheRange) {
    for (Ease ease : {Ease::Flash, Ease::FlashIn, Ease::FlashOut, Ease::FlashInOut}) {
        SCOPED_TRACE(engine::EaseName(ease));
        // A dip is counted where a fall begins, not for each falling sample: 0.2, 0.5, 0.4, 0.3,
        // 0.6, 0.1 holds two.
        int dips = 0;
        float prev = 0.0f;
        bool falling = false;
        // Starts at 1 because prev already stands for the value at 0, which is 0 for every ease.
        for (int i = 1; i <= 1000; ++i) {
            const float v = EvaluateEase(ease, static_cast<float>(i) / 1000.0f);
            // An assert rather than an expect, so a curve that leaves the range stops the test at
            // once instead of reporting up to a thousand samples.
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
            if (v < prev && !falling) ++dips;
            // Updated only after the count above, which needs to know whether the previous sample
            // was already falling.
            falling = v < prev;
            prev = v;
        }
        EXPECT_GE(dips, 2);  // it goes back towards the start more than once
    }
    // Out settles faster than In under the blinks.
    EXPECT_GT(EvaluateEase(Ease::FlashOut, 0.34f), EvaluateEase(Ease::FlashIn, 0.34f));
}

TEST(TweenEase, NamesAndBadValues) {
    // The round trip also shows that names are distinct: if two eases shared one, parsing could
    // give back only one of them.
    for (int i = 0; i < engine::kEaseCount; ++i) EXPECT_EQ(engine::ParseEase(engine::EaseName(At(i))), At(i));
    EXPECT_EQ(engine::ParseEase("back-out"), Ease::BackOut);
    EXPECT_EQ(engine::ParseEase("flash-out"), Ease::FlashOut);
    // Names are matched in their dashed lower-case form; the enumerator's spelling is refused, and
    // so is an empty string.
    EXPECT_FALSE(engine::ParseEase("BackOut").has_value());
    EXPECT_FALSE(engine::ParseEase("").has_value());

    // One value past the last ease and one before the first, so both ends of the range check are
    // covered.
    const Ease bad = At(engine::kEaseCount + 3);
    EXPECT_FALSE(engine::IsValidEase(bad));
    EXPECT_FALSE(engine::IsValidEase(At(-1)));
    EXPECT_EQ(engine::EaseName(bad), "?");
    EXPECT_FLOAT_EQ(EvaluateEase(bad, 0.3f), 0.3f);  // read as linear
}

}  // namespace
