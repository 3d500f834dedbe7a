/*
 * Registers the shop button's fields and its press with the engine, and passes a press on to the
 * switch manager with the button's present weapon and audio source. The weapon is read at the
 * moment of the press, so it is the one the last redraw wrote.
 */
#include "game/interface/weapon_ui_info.h"

#include "engine/core/type_registry.h"
#include "engine/media/audio_source.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/flow/require.h"
#include "game/weapons/swtich_weapon_manager.h"

namespace game {
namespace {
const engine::Registration<WeaponUIInfo> kRegistration("WeaponUIInfo", [](auto& t) {
    t.Field("BaseImage", &WeaponUIInfo::BaseImage);
    t.Field("WeaponImage", &WeaponUIInfo::WeaponImage);
    t.Field("WeaponNumber", &WeaponUIInfo::WeaponNumber);
    t.Field("WeaponName", &WeaponUIInfo::WeaponName);
    t.Field("CoinImage", &WeaponUIInfo::CoinImage);
    t.Field("weapon", &WeaponUIInfo::weapon, {Weapon::Arrow, Weapon::Sword, Weapon::Nuke, Weapon::Grenade});
    t.Field("AS", &WeaponUIInfo::AS);
    t.Operation("BuyMe", &WeaponUIInfo::BuyMe);
});
}  // namespace

void WeaponUIInfo::BuyMe() {
    Require(SwtichWeaponManager::instance, "SwtichWeaponManager").BuyWeapon(weapon, AS.Get());
}

}  // namespace game
