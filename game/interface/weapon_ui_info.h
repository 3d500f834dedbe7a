#pragma once
// A shop button: the weapon picture (or the lock), its name (or "??"), its place in the loadout (or
// its price beside a coin icon). The manager draws it; a press buys or selects its weapon.
#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "game/weapons/weapon.h"

namespace engine {
class Image;
class Text;
class AudioSource;
}  // namespace engine

namespace game {

class WeaponUIInfo : public engine::Component {
  public:
    engine::Ref<engine::Image> BaseImage;
    engine::Ref<engine::Image> WeaponImage;
    // Owned: the 1-based place in the loadout; locked: the price.
    engine::Ref<engine::Text> WeaponNumber;
    // Owned: the display name; locked: "??".
    engine::Ref<engine::Text> WeaponName;
    engine::Ref<engine::Image> CoinImage;
    // Rewritten on every redraw from the switch manager's weapon table.
    Weapon::Weapon_ weapon = Weapon::Arrow;
    // Plays the purchase sound.
    engine::Ref<engine::AudioSource> AS;

    // The button's press: buys the weapon when it is locked, puts it into the loadout when owned.
    void BuyMe();
};

}  // namespace game
