#pragma once
// A spear thrower's pooled spear. It flies on a tween, not as a physics body, so it has no per-frame step;
// the player's hit volume finds it by its "EnemyArrow" tag.
#include "game/weapons/weapon_info.h"

namespace game {

class EnemySpearInfo : public WeaponInfo {
  public:
    // Ready for the hand: ResetWeapon.
    void ResetMe() { ResetWeapon(); }
};

}  // namespace game
