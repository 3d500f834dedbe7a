#pragma once
// How each kind of serialised field is read from JSON and how its references are remapped.
// Included by type_registry.h; specialise FieldTraits for a new kind of field.
#include <algorithm>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/identity.h"

namespace engine {

class Object;
glm::quat QuatFromEuler(const glm::vec3& degrees);

namespace detail {
// A number that fits a float; anything larger, or no number, fails the load.
float ReadFloat(const nlohmann::json& j, FieldReader& r);

// Whether the JSON value is a whole number within T's range.
template <class T>
bool IsIntegerOf(const nlohmann::json& j) {
    if (!j.is_number_integer()) return false;
    return j.is_number_unsigned() ? std::cmp_less_equal(j.get<uint64_t>(), std::numeric_limits<T>::max())
                                  : std::in_range<T>(j.get<int64_t>());
}

// A whole number that fits T; a value outside T's range fails the load instead of wrapping.
template <class T>
T ReadInteger(const nlohmann::json& j, FieldReader& r) {
    if (!j.is_number_integer()) r.Fail("expected a whole number");
    if (!IsIntegerOf<T>(j))
        r.Fail("expected a whole number from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
               std::to_string(std::numeric_limits<T>::max()));
    return j.get<T>();
}

// One of the values an enumeration field lists at its registration.
template <class E>
E ReadEnum(const nlohmann::json& j, std::span<const E> values, FieldReader& r) {
    using Number = std::underlying_type_t<E>;
    const E v = IsIntegerOf<Number>(j) ? static_cast<E>(j.get<Number>()) : E{};
    if (!IsIntegerOf<Number>(j) || std::find(values.begin(), values.end(), v) == values.end()) {
        std::string expected;
        for (E e : values)
            expected += (expected.empty() ? "" : ", ") + std::to_string(static_cast<Number>(e));
        r.Fail("expected one of " + expected + " (enumeration value)");
    }
    return v;
}

template <int N>
glm::vec<N, float> ReadVec(const nlohmann::json& j, FieldReader& r) {
    if (!j.is_array() || (j.size() != N && !(N == 4 && j.size() == 3)))
        r.Fail("expected an array of " + std::to_string(N) + " numbers");
    glm::vec<N, float> v(1.0f);
    for (size_t i = 0; i < j.size(); ++i) {
        r.Push(std::to_string(i));
        v[static_cast<int>(i)] = ReadFloat(j[i], r);
        r.Pop();
    }
    return v;
}
// Reads a field that refers to an object or to a component on it: {"ref": path} or {"template": id}.
void ReadObjectRef(const nlohmann::json& j, FieldReader& r, std::function<void(Object*)> assign);
Identity* ComponentOn(Object* o, const std::type_info& type);
Object* AsObject(Identity* identity);
const RecordType* RecordOf(const std::type_info& type, FieldReader& r);
void LoadRecord(const RecordType& type, void* record, const nlohmann::json& j, FieldReader& r);
void RemapRecord(const std::type_info& type, void* record, const RemapTable& t);
}  // namespace detail

// Default: a registered plain record, read from a JSON object of its fields.
template <class T, class Enable = void>
struct FieldTraits {
    static constexpr bool kHasReferences = true;
    static void Load(const nlohmann::json& j, T& v, FieldReader& r) {
        detail::LoadRecord(*detail::RecordOf(typeid(T), r), &v, j, r);
    }
    static void Remap(T& v, const RemapTable& t) { detail::RemapRecord(typeid(T), &v, t); }
};

template <>
struct FieldTraits<bool> {
    static constexpr bool kHasReferences = false;
    static void Load(const nlohmann::json& j, bool& v, FieldReader& r) {
        if (!j.is_boolean()) r.Fail("expected true or false");
        v = j.get<bool>();
    }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr bool kHasReferences = false;
    static void Load(const nlohmann::json& j, T& v, FieldReader& r) { v = detail::ReadInteger<T>(j, r); }
};

// An enumeration is read through the values its registration lists (TypeBuilder::Field with a
// value list) or through its own FieldTraits; a bare number could name no value at all.
template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
    static constexpr bool kHasReferences = false;
    static void Load(const nlohmann::json&, T&, FieldReader&) {
        static_assert(!std::is_enum_v<T>,
                      "register an enumeration field with its values: Field(name, &T::member, {A, B, ...})");
    }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static constexpr bool kHasReferences = false;
    static void Load(const nlohmann::json& j, T& v, FieldReader& r) {
        v = static_cast<T>(detail::ReadFloat(j, r));
    }
};

template <>
struct FieldTraits<std::string> {
    static constexpr bool kHasReferences = false;
    static void Load(const nlohmann::json& j, std::string& v, FieldReader& r) {
        if (!j.is_string()) r.Fail("expected a text");
        v = j.get<std::string>();
    }
};

template <int N>
struct FieldTraits<glm::vec<N, float>> {
    static constexpr bool kHasReferences = false;
    static void Load(const nlohmann::json& j, glm::vec<N, float>& v, FieldReader& r) {
        v = detail::ReadVec<N>(j, r);
    }
};

// Rotations are authored as Euler degrees.
template <>
struct FieldTraits<glm::quat> {
    static constexpr bool kHasReferences = false;
    static void Load(const nlohmann::json& j, glm::quat& v, FieldReader& r) {
        v = QuatFromEuler(detail::ReadVec<3>(j, r));
    }
};

// A reference to an object or component: {"ref": "path/in/file"}, {"template": "id"} or null.
template <class T>
struct FieldTraits<Ref<T>> {
    static constexpr bool kHasReferences = true;
    static void Load(const nlohmann::json& j, Ref<T>& v, FieldReader& r) {
        if (j.is_null()) {
            v.Reset();
            return;
        }
        Ref<T>* slot = &v;
        detail::ReadObjectRef(j, r, [slot, &r](Object* o) {
            if constexpr (std::is_same_v<T, Object>) {
                static_cast<void>(r);  // only components are checked for their type
                slot->Reset(o);
            } else {
                auto* c = static_cast<T*>(static_cast<Component*>(detail::ComponentOn(o, typeid(T))));
                if (!c) r.Fail(std::string("the referenced object has no component of the expected type"));
                slot->Reset(c);
            }
        });
    }
    static void Remap(Ref<T>& v, const RemapTable& t) {
        if (Identity* copy = t.Find(static_cast<const Identity*>(v.Raw()))) {
            if constexpr (std::is_same_v<T, Object>)
                v.Reset(detail::AsObject(copy));
            else
                v.Reset(static_cast<T*>(static_cast<Component*>(copy)));
        }
    }
};

// An asset by id: "id" or {"asset": "id"}.
template <class T>
struct FieldTraits<std::shared_ptr<T>> {
    static constexpr bool kHasReferences = false;
    static void Load(const nlohmann::json& j, std::shared_ptr<T>& v, FieldReader& r) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        const nlohmann::json& id = j.is_object() && j.contains("asset") ? j["asset"] : j;
        if (!id.is_string()) r.Fail("expected an asset id");
        v = std::static_pointer_cast<T>(r.Asset(typeid(T), id.get<std::string>()));
    }
};

template <class E>
struct FieldTraits<std::vector<E>> {
    static constexpr bool kHasReferences = FieldTraits<E>::kHasReferences;
    static void Load(const nlohmann::json& j, std::vector<E>& v, FieldReader& r) {
        if (!j.is_array()) r.Fail("expected an array");
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            r.Push(std::to_string(i));
            FieldTraits<E>::Load(j[i], v[i], r);
            r.Pop();
        }
    }
    static void Remap(std::vector<E>& v, const RemapTable& t) {
        if constexpr (FieldTraits<E>::kHasReferences)
            for (auto& e : v) FieldTraits<E>::Remap(e, t);
    }
};

template <class A>
A OperationArgAs(const OperationArg& arg) {
    if constexpr (std::is_same_v<A, bool>) {
        if (auto* b = std::get_if<bool>(&arg)) return *b;
        if (auto* i = std::get_if<int>(&arg)) return *i != 0;
    } else if constexpr (std::is_integral_v<A> || std::is_enum_v<A>) {
        if (auto* i = std::get_if<int>(&arg)) return static_cast<A>(*i);
        if (auto* f = std::get_if<float>(&arg)) return static_cast<A>(*f);
    } else if constexpr (std::is_floating_point_v<A>) {
        if (auto* f = std::get_if<float>(&arg)) return static_cast<A>(*f);
        if (auto* i = std::get_if<int>(&arg)) return static_cast<A>(*i);
    } else if constexpr (std::is_same_v<A, std::string>) {
        if (auto* s = std::get_if<std::string>(&arg)) return *s;
    } else if constexpr (std::is_same_v<A, Object*>) {
        if (auto* o = std::get_if<Ref<Object>>(&arg)) return o->Get();
    } else if constexpr (std::is_same_v<A, Ref<Object>>) {
        if (auto* o = std::get_if<Ref<Object>>(&arg)) return *o;
    }
    throw std::invalid_argument("operation argument of the wrong kind");
}

}  // namespace engine
