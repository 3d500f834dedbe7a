#pragma once
// The player: a fixed figure at the launch point. Hands each launch to the selected weapon's
// manager and keeps the health that enemy projectiles wear down; at zero the play is lost.
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "engine/core/routine.h"
#include "game/weapons/weapon.h"

namespace game {

class PlayerHealthTrigger;
class LauchPoint;

class PlayerController : public engine::Component {
  public:
    static constexpr int32_t kFullHealth = 20;

    // The weapon the next launch uses; the weapon rotation writes it before each cycle.
    Weapon::Weapon_ SelectedWeapon = Weapon::Arrow;
    // The hit volume; enemies aim their projectiles at its position.
    engine::Ref<PlayerHealthTrigger> PlayerHealth;
    // The launch point whose launch points and predicted path the weapons use.
    engine::Ref<LauchPoint> LaunchPoint_;

    // Fills the health bar (one flash) and hides its background until the first real hit.
    void FirstFrame() override;

    // Launches SelectedWeapon on the next frame; a second call before then replaces the first.
    void Launch();
    void SetWeapon(Weapon::Weapon_ w) { SelectedWeapon = w; }
    // Takes `value` health off, updates the bar, flashes while alive, requests game over at 0.
    void HitByEnemyWeapon(int value);

    int32_t health() const { return Health; }
    bool launchPending() const { return LaunchCor.running(); }

  private:
    engine::Routine DelayLaunch();

    int32_t Health = kFullHealth;
    engine::RoutineHandle LaunchCor;
};

}  // namespace game
