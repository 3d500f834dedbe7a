#pragma once
// A loadout slot: the weapon's bar picture on a base that marks the active weapon, under a grey
// cover whose fill shows how much of the active weapon's period has run out.
#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "game/weapons/weapon.h"

namespace engine {
class Image;
}

namespace game {

class WeaponSelectedUIInfo : public engine::Component {
  public:
    // Selected or not-selected base.
    engine::Ref<engine::Image> BaseImage;
    engine::Ref<engine::Image> WeaponImage;
    // A filled image; the switch manager drives its fill.
    engine::Ref<engine::Image> GreyImage;
    // Set on every redraw from the loadout.
    Weapon::Weapon_ weapon = Weapon::Arrow;
};

}  // namespace game
