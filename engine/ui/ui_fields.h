#pragma once
// Field kinds of the UI components: a number held within [0, 1], and enumerations authored by name.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/type_registry.h"

namespace engine {

// A number held within [0, 1]; assigning clamps it (NaN reads as 0).
class UnitFloat {
  public:
    UnitFloat(float v = 0.0f) { Set(v); }
    UnitFloat& operator=(float v) {
        Set(v);
        return *this;
    }
    operator float() const { return value_; }
    float value() const { return value_; }

  private:
    void Set(float v) { value_ = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
    float value_ = 0.0f;
};

// Content gives a number within [0, 1]; anything else fails the load rather than being bent into range.
template <>
struct FieldTraits<UnitFloat> {
    static constexpr bool kHasReferences = false;
    static void Load(const nlohmann::json& j, UnitFloat& v, FieldReader& r) {
        float f = detail::ReadFloat(j, r);
        if (!(f >= 0.0f && f <= 1.0f)) r.Fail("expected a number from 0 to 1");
        v = f;
    }
};

// Reads an enumeration authored by name ("Horizontal") or by its number; `names` lists the
// values in order. Specialise FieldTraits<E> from it: `struct FieldTraits<E> : NamedEnumTraits<E, kNames>`.
template <class E, const auto& names>
struct NamedEnumTraits {
    static constexpr bool kHasReferences = false;
    static void Load(const nlohmann::json& j, E& v, FieldReader& r) {
        const int count = static_cast<int>(std::size(names));
        if (j.is_number_integer()) {
            if (!detail::IsIntegerOf<int>(j) || j.get<int>() < 0 || j.get<int>() >= count)
                r.Fail("enumeration value out of range");
            v = static_cast<E>(j.get<int>());
            return;
        }
        if (j.is_string()) {
            const std::string s = j.get<std::string>();
            for (int i = 0; i < count; ++i)
                if (s == names[i]) {
                    v = static_cast<E>(i);
                    return;
                }
        }
        std::string expected;
        for (int i = 0; i < count; ++i) expected += (i ? ", " : "") + std::string(names[i]);
        r.Fail("expected one of " + expected);
    }
};

}  // namespace engine
