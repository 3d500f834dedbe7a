/*
 * Turns an easing choice and a progress value t into the eased fraction of the way from start to
 * end, and maps each easing to and from its text name. Most curves come from tweeny, run from 0 to
 * 1; the flash family is built here by laying fading dips over a linear or quadratic curve. The
 * enum's integer value ties the parts together: it is checked against kEaseCount and used as the
 * index into the name table. Beyond constant tables there is no state, so calls may come in any
 * order.
 */
#include "engine/tween/ease.h"

#include <array>
#include <cmath>

#include <tweeny/easing.h>

namespace engine {
namespace {

using E = tweeny::easing;

// Indexed by the enum's integer value, so the order must follow Ease exactly; a swapped pair would
// compile and silently give the wrong curve for a name. A name left out leaves an empty entry at
// the end.
constexpr std::array<std::string_view, kEaseCount> kNames = {
    "linear",         "quadratic-in",    "quadratic-out",      "quadratic-in-out",
    "cubic-in",       "cubic-out",       "cubic-in-out",       "quartic-in",
    "quartic-out",    "quartic-in-out",  "quintic-in",         "quintic-out",
    "quintic-in-out", "sinusoidal-in",   "sinusoidal-out",     "sinusoidal-in-out",
    "exponential-in", "exponential-out", "exponential-in-out", "circular-in",
    "circular-out",   "circular-in-out", "bounce-in",          "bounce-out",
    "bounce-in-out",  "elastic-in",      "elastic-out",        "elastic-in-out",
    "back-in",        "back-out",        "back-in-out",        "flash",
    "flash-in",       "flash-out",       "flash-in-out",
};

// Three dips, the first deepest, fading linearly to none at the end.
constexpr float kFlashBlinks = 3.0f;
// Keep within 0 to 1: above 1 the early dips could push the value below zero.
constexpr float kFlashDepth = 1.0f;

// The absolute sine gives one dip per half wave, and the factor 1 - t shrinks them. With shape =
// t: at t = 1/6 the dip is 5/6, giving about 0.028; at t = 1/2 it is 1/2, giving 0.25; at t = 1/3
// it is nil and the shape shows unchanged.
float Blink(float shape, float t) {
    const float dip =
        kFlashDepth * (1.0f - t) * std::fabs(std::sin(static_cast<float>(M_PI) * kFlashBlinks * t));
    return shape * (1.0f - dip);
}

}  // namespace

bool IsValidEase(Ease ease) {
    const int i = static_cast<int>(ease);
    return i >= 0 && i < kEaseCount;
}

// Both ends are exact for every ease, even an invalid one. In between the result is not clamped:
// the back and elastic curves go outside 0 to 1.
float EvaluateEase(Ease ease, float t) {
    if (!(t > 0.0f)) return 0.0f;  // NaN counts as the start
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
        case Ease::Linear:
            return E::linear.run(t, 0.0f, 1.0f);
        case Ease::QuadraticIn:
            return E::quadraticIn.run(t, 0.0f, 1.0f);
        case Ease::QuadraticOut:
            return E::quadraticOut.run(t, 0.0f, 1.0f);
        case Ease::QuadraticInOut:
            return E::quadraticInOut.run(t, 0.0f, 1.0f);
        case Ease::CubicIn:
            return E::cubicIn.run(t, 0.0f, 1.0f);
        case Ease::CubicOut:
            return E::cubicOut.run(t, 0.0f, 1.0f);
        case Ease::CubicInOut:
            return E::cubicInOut.run(t, 0.0f, 1.0f);
        case Ease::QuarticIn:
            return E::quarticIn.run(t, 0.0f, 1.0f);
        case Ease::QuarticOut:
            return E::quarticOut.run(t, 0.0f, 1.0f);
        case Ease::QuarticInOut:
            return E::quarticInOut.run(t, 0.0f, 1.0f);
        case Ease::QuinticIn:
            return E::quinticIn.run(t, 0.0f, 1.0f);
        case Ease::QuinticOut:
            return E::quinticOut.run(t, 0.0f, 1.0f);
        case Ease::QuinticInOut:
            return E::quinticInOut.run(t, 0.0f, 1.0f);
        case Ease::SinusoidalIn:
            return E::sinusoidalIn.run(t, 0.0f, 1.0f);
        case Ease::SinusoidalOut:
            return E::sinusoidalOut.run(t, 0.0f, 1.0f);
        case Ease::SinusoidalInOut:
            return E::sinusoidalInOut.run(t, 0.0f, 1.0f);
        case Ease::ExponentialIn:
            return E::exponentialIn.run(t, 0.0f, 1.0f);
        case Ease::ExponentialOut:
            return E::exponentialOut.run(t, 0.0f, 1.0f);
        case Ease::ExponentialInOut:
            return E::exponentialInOut.run(t, 0.0f, 1.0f);
        case Ease::CircularIn:
            return E::circularIn.run(t, 0.0f, 1.0f);
        case Ease::CircularOut:
            return E::circularOut.run(t, 0.0f, 1.0f);
        case Ease::CircularInOut:
            return E::circularInOut.run(t, 0.0f, 1.0f);
        case Ease::BounceIn:
            return E::bounceIn.run(t, 0.0f, 1.0f);
        case Ease::BounceOut:
            return E::bounceOut.run(t, 0.0f, 1.0f);
        case Ease::BounceInOut:
            return E::bounceInOut.run(t, 0.0f, 1.0f);
        case Ease::ElasticIn:
            return E::elasticIn.run(t, 0.0f, 1.0f);
        case Ease::ElasticOut:
            return E::elasticOut.run(t, 0.0f, 1.0f);
        case Ease::ElasticInOut:
            return E::elasticInOut.run(t, 0.0f, 1.0f);
        case Ease::BackIn:
            return E::backIn.run(t, 0.0f, 1.0f);
        case Ease::BackOut:
            return E::backOut.run(t, 0.0f, 1.0f);
        case Ease::BackInOut:
            return E::backInOut.run(t, 0.0f, 1.0f);
        case Ease::Flash:
            return Blink(t, t);
        case Ease::FlashIn:
            // Only the shape is eased; the dips keep to plain t. At t = 1/2 the shape is 0.25 and
            // the dip 0.5, giving 0.125.
            return Blink(E::quadraticIn.run(t, 0.0f, 1.0f), t);
        case Ease::FlashOut:
            return Blink(E::quadraticOut.run(t, 0.0f, 1.0f), t);
        case Ease::FlashInOut:
            return Blink(E::quadraticInOut.run(t, 0.0f, 1.0f), t);
    }
    return t;  // invalid value: linear (the tween logs it when the ease is set)
}

// The view points at static text, so it stays valid. The "?" for an invalid value does not parse
// back.
std::string_view EaseName(Ease ease) {
    return IsValidEase(ease) ? kNames[static_cast<int>(ease)] : "?";
}

// The match is exact, case included: "Linear" gives nullopt.
std::optional<Ease> ParseEase(std::string_view name) {
    for (int i = 0; i < kEaseCount; ++i)
        if (kNames[i] == name) return static_cast<Ease>(i);
    return std::nullopt;
}

}  // namespace engine
