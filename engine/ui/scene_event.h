#pragma once
// A scene-configured event: a list of calls set up in content, each naming a target object, a
// component type on it, one of that type's registered operations and an optional argument.
//
//   "onClick": [{"target": {"ref": "GameManager"}, "component": "GameManager",
//                "operation": "NextBtn", "argument": 3}]
//
// Loading checks what it can (the type exists, has the operation, and the target carries the
// type); the rest is checked when the event runs.
#include <string>
#include <vector>

#include "engine/core/identity.h"
#include "engine/core/type_registry.h"

namespace engine {

class Object;

struct SceneCall {
    Ref<Object> target;
    std::string component;  // registered type name; a registered base type matches its subtypes
    std::string operation;
    OperationArg argument;
};

class SceneEvent {
  public:
    std::vector<SceneCall> calls;

    // Runs every call in order. A call that cannot run (target gone, no such component or
    // operation) or that fails is logged, naming `source` when given; the others still run.
    // Returns how many calls ran to their end.
    int Invoke(const Component* source = nullptr) const;
    void Add(SceneCall call) { calls.push_back(std::move(call)); }
    bool empty() const { return calls.empty(); }
};

// The first live component on the object whose registered type, or a registered base of it, is named so.
Component* FindComponentNamed(const Object& object, std::string_view typeName);

namespace detail {
void LoadSceneCall(const nlohmann::json& j, SceneCall& call, FieldReader& r);
}

template <>
struct FieldTraits<SceneCall> {
    static constexpr bool kHasReferences = true;
    static void Load(const nlohmann::json& j, SceneCall& v, FieldReader& r) {
        detail::LoadSceneCall(j, v, r);
    }
    static void Remap(SceneCall& v, const RemapTable& t) {
        FieldTraits<Ref<Object>>::Remap(v.target, t);
        if (auto* o = std::get_if<Ref<Object>>(&v.argument)) FieldTraits<Ref<Object>>::Remap(*o, t);
    }
};

// Authored as an array of calls, as {"calls": [...]}, or null for none.
template <>
struct FieldTraits<SceneEvent> {
    static constexpr bool kHasReferences = true;
    static void Load(const nlohmann::json& j, SceneEvent& v, FieldReader& r) {
        if (j.is_null()) {
            v.calls.clear();
        } else if (j.is_object() && j.size() == 1 && j.contains("calls")) {
            r.Push("calls");
            FieldTraits<std::vector<SceneCall>>::Load(j["calls"], v.calls, r);
            r.Pop();
        } else if (j.is_array()) {
            FieldTraits<std::vector<SceneCall>>::Load(j, v.calls, r);
        } else {
            r.Fail(R"(expected an array of calls or {"calls": [...]})");
        }
    }
    static void Remap(SceneEvent& v, const RemapTable& t) {
        FieldTraits<std::vector<SceneCall>>::Remap(v.calls, t);
    }
};

}  // namespace engine
