/*
 * Lets a component change its own state and start or stop routines, handing the work to the engine
 * once the component is live. Live means that its object has an engine and the component is not
 * destroyed. Outside a live scene SetEnabled only stores the flag, StartRoutine logs and returns
 * an empty handle, and engine() throws.
 */
#include "engine/core/component.h"

#include <cxxabi.h>
#include <cstdlib>
#include <stdexcept>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace engine {

// The owner, the woken and started flags and the creation order stay at their defaults, so a copy
// goes through its own wake and enable calls.
Component::Component(const Component& other) : Identity(other), enabled_(other.enabled_) {}

Component::~Component() = default;

Transform& Component::transform() const {
    return object_->transform();
}

Engine& Component::engine() const {
    if (!object_ || !object_->engine()) throw std::logic_error("component is not in a live scene");
    return *object_->engine();
}

bool Component::live() const {
    return object_ && object_->engine() && alive();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Before its wake call a component only stores the flag; Engine::Wake reads it later and makes
    // the enable call then.
    if (live() && object_->activeInHierarchy() && woken_)
        object_->engine()->OnComponentEnabled(*this, enabled);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && alive() && object_ && object_->activeInHierarchy();
}

std::string_view Component::TypeName() const {
    if (const ComponentType* t = TypeRegistry::Get().TypeOf(*this)) return t->name;
    // Unregistered types (tests, helpers) get their readable C++ name, made once.
    static std::unordered_map<std::type_index, std::string> names;
    // The returned view points into the map's node, which later insertions do not move.
    auto [it, added] = names.try_emplace(typeid(*this));
    if (added) {
        int status = 0;
        char* readable = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
        it->second = status == 0 && readable ? readable : typeid(*this).name();
        std::free(readable);
    }
    return it->second;
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!live()) {
        spdlog::error("cannot start a routine on {}: it is not in a live scene", TypeName());
        return {};
    }
    return engine().StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) {
    if (auto rec = handle.record().lock()) {
        // A finished record is left alone: its coroutine may already be destroyed.
        if (!rec->finished && live()) engine().StopRoutine(*rec);
    }
    handle.Reset();
}

void Component::StopAllRoutines() {
    if (live()) engine().StopRoutinesOf(*this);
}

}  // namespace engine
