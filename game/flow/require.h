#pragma once
// Managers reach each other through their class-wide instances; a missing one is a scene fault,
// reported as a failure of the call rather than a null dereference.
#include <stdexcept>
#include <string>

namespace game {

template <class T>
T& Require(T* instance, const char* name) {
    if (!instance) throw std::runtime_error(std::string("no ") + name + " in the scene");
    return *instance;
}

}  // namespace game
