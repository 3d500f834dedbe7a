#pragma once
// Object Pool managers (arrows, sword, grenades, nukes, water splashes, coins) are made once per run:
// the copy from the first gameplay load survives every reload with its pool, and the copies in a
// reloaded scene remove themselves as they wake.
#include "engine/core/component.h"

namespace game {

// Applies the wake rule: returns true when this component is to become the singleton and build its
// pool; otherwise ("DontDestroyCheck" is not 0) it destroys the component at once and returns false.
bool ClaimPooledManager(engine::Component& self);

}  // namespace game
