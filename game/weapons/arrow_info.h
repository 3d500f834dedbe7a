#pragma once
// One pooled arrow: flies as a physics body and is turned along its velocity by the batched
// update manager while `Allow` is set.
#include "engine/core/identity.h"
#include "game/weapons/weapon_info.h"

namespace engine {
class AudioSource;
}

namespace game {

class ArrowInfo : public WeaponInfo {
  public:
    // In flight: each batched update turns the arrow along its velocity.
    bool Allow = false;
    engine::Ref<engine::AudioSource> ArrowFlyAS;

    // Ready for a launch (renderer on, then ResetWeapon).
    void ResetMe();
    // Stops the arrow where it is: still, kinematic, hidden, no collider, silent. It stays active
    // and in the batched updates; the caller decides where it goes and when it ends.
    void MakeMeDead();
    // Points the arrow along its velocity while in flight.
    void MyUpdate();
    void BatchUpdate() override { MyUpdate(); }
};

}  // namespace game
