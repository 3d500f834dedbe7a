#pragma once
// Ease curves: map a pass's progress in [0, 1] to the eased progress.
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/type_registry.h"

namespace engine {

// The numbers are what content files store; append new eases at the end.
enum class Ease : int {
    Linear = 0,
    QuadraticIn,
    QuadraticOut,
    QuadraticInOut,
    CubicIn,
    CubicOut,
    CubicInOut,
    QuarticIn,
    QuarticOut,
    QuarticInOut,
    QuinticIn,
    QuinticOut,
    QuinticInOut,
    SinusoidalIn,
    SinusoidalOut,
    SinusoidalInOut,
    ExponentialIn,
    ExponentialOut,
    ExponentialInOut,
    CircularIn,
    CircularOut,
    CircularInOut,
    BounceIn,
    BounceOut,
    BounceInOut,
    ElasticIn,
    ElasticOut,
    ElasticInOut,
    BackIn,   // pulls back a little, then accelerates to the end
    BackOut,  // overshoots the end a little, then settles
    BackInOut,
    // Blinking eases: the value dips back towards the start a few times on its way, the dips
    // shrinking to nothing at the end; never leaves [0, 1]. The suffix is the shape under the blinks.
    Flash,
    FlashIn,
    FlashOut,
    FlashInOut,
};

inline constexpr int kEaseCount = static_cast<int>(Ease::FlashInOut) + 1;

// Eased progress for t in [0, 1]; exactly 0 at t <= 0 and exactly 1 at t >= 1.
float EvaluateEase(Ease ease, float t);
// False for numbers outside the enumeration (a bad content value).
bool IsValidEase(Ease ease);
// Content name of an ease, e.g. "back-out"; "?" for an invalid value.
std::string_view EaseName(Ease ease);
// The ease with that content name, or nothing.
std::optional<Ease> ParseEase(std::string_view name);

// Authored by content name ("back-out") or by number; anything else fails the load.
template <>
struct FieldTraits<Ease> {
    static constexpr bool kHasReferences = false;
    static void Load(const nlohmann::json& j, Ease& v, FieldReader& r) {
        if (j.is_string()) {
            if (const std::optional<Ease> e = ParseEase(j.get<std::string>())) {
                v = *e;
                return;
            }
        } else if (j.is_number_integer() && IsValidEase(static_cast<Ease>(j.get<int>()))) {
            v = static_cast<Ease>(j.get<int>());
            return;
        }
        r.Fail("expected an ease name such as \"linear\" or \"back-out\", or its number");
    }
};

}  // namespace engine
