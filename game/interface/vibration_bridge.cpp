/*
 * Looks up an engine's vibration service and passes it the strength as an int; the overload
 * without an engine uses the current one.
 */
#include "game/interface/vibration_bridge.h"

#include <algorithm>
#include <climits>

#include "engine/core/engine.h"
#include "engine/sdk/vibration.h"

namespace game {

void My_Vibration::Vibrate_It(long strength) {
    if (engine::Engine* e = engine::Engine::Current()) Vibrate_It(*e, strength);
}

void My_Vibration::Vibrate_It(engine::Engine& engine, long strength) {
    engine::Vibration* vibration = engine.services().Find<engine::Vibration>();
    if (!vibration) return;
    // Where long is wider than int, 3000000000 becomes INT_MAX here instead of wrapping in the
    // cast.
    vibration->Vibrate(static_cast<int>(std::clamp<long>(strength, INT_MIN, INT_MAX)));
}

}  // namespace game
