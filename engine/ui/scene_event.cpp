/*
 * Loads scene-configured calls from JSON and runs them. Loading resolves the component type, then
 * the operation, then the target, because each check needs the one before. Invoke looks up the
 * target, component and operation again by name, since the scene may have changed since loading,
 * and reports whatever it cannot run. FindComponentNamed serves both stages, so they agree on
 * which component a name means.
 */
#include "engine/ui/scene_event.h"

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace engine {

namespace {

// Climbs from the type through its registered bases, comparing names on the way; a null type
// matches nothing.
bool TypeIsOrDerives(const ComponentType* t, std::string_view name) {
    while (t) {
        if (t->name == name) return true;
        const ComponentType* base = TypeRegistry::Get().Find(t->baseType);
        // A type that names itself as its base ends the walk here instead of looping forever.
        t = base == t ? nullptr : base;
    }
    return false;
}

void Report(const Component* source, const std::string& what) {
    // The engine's log is reached through the source, so a null or no longer live source falls
    // back to spdlog.
    if (source && source->live()) {
        source->engine().LogFailure(*source, "scene event", what.c_str());
    } else {
        spdlog::error("scene event: {}", what);
    }
}

std::string Describe(size_t index, const SceneCall& call) {
    return "call " + std::to_string(index) + " (" + call.component + "." + call.operation + ")";
}

}  // namespace

Component* FindComponentNamed(const Object& object, std::string_view typeName) {
    // When several components match, the first in the object's component order wins. The returned
    // pointer is raw and passes no ownership.
    for (const auto& c : object.components())
        if (c->alive() && TypeIsOrDerives(TypeRegistry::Get().TypeOf(*c), typeName)) return c.get();
    return nullptr;
}

int SceneEvent::Invoke(const Component* source) const {
    // A call may change this event (or destroy its holder's fields' targets), so walk a copy.
    const std::vector<SceneCall> snapshot = calls;
    int done = 0;
    for (size_t i = 0; i < snapshot.size(); ++i) {
        const SceneCall& call = snapshot[i];
        // Looked up only when the call's turn comes, as an earlier call may have destroyed this
        // target.
        Object* target = call.target.Get();
        if (!target) {
            Report(source, Describe(i, call) + ": the target object is missing or destroyed");
            continue;
        }
        Component* component = FindComponentNamed(*target, call.component);
        if (!component) {
            Report(source,
                   Describe(i, call) + ": '" + target->Path() + "' has no " + call.component + " component");
            continue;
        }
        try {
            if (!InvokeOperation(*component, call.operation, call.argument)) {
                Report(source, Describe(i, call) + ": " + call.component + " has no operation '" +
                                   call.operation + "'");
                continue;
            }
            // Reached only if the operation was found and did not throw: of three calls whose
            // second has lost its target, the result is 2 and the report names call 1, counting
            // from 0.
            ++done;
        } catch (const std::exception& e) {
            Report(source, Describe(i, call) + " on '" + target->Path() + "' failed: " + e.what());
        } catch (...) {
            Report(source, Describe(i, call) + " on '" + target->Path() + "' failed");
        }
    }
    return done;
}

namespace detail {

// Relies on Fail not returning: later steps use what the earlier ones checked, such as `type`
// below. Push and Pop keep the reader's place on the member being read.
void LoadSceneCall(const nlohmann::json& j, SceneCall& call, FieldReader& r) {
    if (!j.is_object()) r.Fail("expected a call {target, component, operation, argument}");
    // Unknown keys are refused so that a misspelt optional "argument" cannot pass as a call
    // without one.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key != "target" && key != "component" && key != "operation" && key != "argument") {
            r.Push(key);
            r.Fail("unknown member of a call (expected target, component, operation, argument)");
        }
    }
    for (const char* key : {"target", "component", "operation"})
        if (!j.contains(key)) r.Fail(std::string("a call needs \"") + key + "\"");

    r.Push("component");
    if (!j["component"].is_string()) r.Fail("expected a component type name");
    call.component = j["component"].get<std::string>();
    const ComponentType* type = TypeRegistry::Get().Find(call.component);
    if (!type) r.Fail("unknown component type '" + call.component + "'");
    r.Pop();

    r.Push("operation");
    if (!j["operation"].is_string()) r.Fail("expected an operation name");
    call.operation = j["operation"].get<std::string>();
    if (!type->FindOperation(call.operation))
        r.Fail(call.component + " has no operation '" + call.operation + "'");
    r.Pop();

    r.Push("target");
    // The callback keeps this address and the reader by reference, so both must stay in place
    // until it has run.
    SceneCall* slot = &call;
    ReadObjectRef(j["target"], r, [slot, &r](Object* o) {
        if (!o || !FindComponentNamed(*o, slot->component))
            r.Fail("the target '" + (o ? o->name : std::string()) + "' has no " + slot->component +
                   " component");
        slot->target.Reset(o);
    });
    r.Pop();

    // Clears what a reused call held, so leaving the argument out means none.
    call.argument = std::monostate{};
    if (!j.contains("argument")) return;
    const nlohmann::json& a = j["argument"];
    r.Push("argument");
    if (a.is_null()) {
        call.argument = std::monostate{};
    } else if (a.is_boolean()) {
        call.argument = a.get<bool>();
    } else if (a.is_number_integer()) {
        // Integers are tested before numbers in general, which include them: 3 stays an int while
        // 3.0 becomes a float.
        call.argument = ReadInteger<int>(a, r);
    } else if (a.is_number()) {
        call.argument = ReadFloat(a, r);
    } else if (a.is_string()) {
        call.argument = a.get<std::string>();
    } else if (a.is_object()) {
        // The argument holds a reference from here on, empty until the callback fills it, so its
        // kind is already settled.
        call.argument = Ref<Object>();
        ReadObjectRef(a, r, [slot](Object* o) { slot->argument = Ref<Object>(o); });
    } else {
        r.Fail(R"(expected no argument, true/false, a number, a text or {"ref": "path"})");
    }
    r.Pop();
}

}  // namespace detail
}  // namespace engine
