/*
 * Registers the slot's three images and its weapon as scene fields; the drawing of a slot is done
 * by WeaponSelectionUIManager.
 */
#include "game/interface/weapon_selected_ui_info.h"

#include "engine/core/type_registry.h"
#include "engine/ui/image.h"

namespace game {
namespace {
const engine::Registration<WeaponSelectedUIInfo> kRegistration("WeaponSelectedUIInfo", [](auto& t) {
    t.Field("BaseImage", &WeaponSelectedUIInfo::BaseImage);
    t.Field("WeaponImage", &WeaponSelectedUIInfo::WeaponImage);
    t.Field("GreyImage", &WeaponSelectedUIInfo::GreyImage);
    t.Field("weapon", &WeaponSelectedUIInfo::weapon,
            {Weapon::Arrow, Weapon::Sword, Weapon::Nuke, Weapon::Grenade});
});
}  // namespace

}  // namespace game
