#pragma once
// One-line bridge to the device's vibration layer, for the heavy weapons and the player's hits.

namespace engine {
class Engine;
}

namespace game {

class My_Vibration {
  public:
    // Vibrates the device for `strength` ms through the running engine's vibration layer;
    // nothing when there is no engine or no vibration layer.
    static void Vibrate_It(long strength);
    static void Vibrate_It(engine::Engine& engine, long strength);
};

}  // namespace game
