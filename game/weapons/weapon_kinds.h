#pragma once
// The weapon table: one row per weapon, indexed by Weapon_. The player's launch, the weapon's turn
// in the rotation, stopping, the pool reset before a reload and the shop's purchase all dispatch
// through the row, so a new weapon is its own manager files plus its row.
//
// A row without a manager belongs to a weapon that is not built yet: every operation on it does
// nothing, and the first one says so in the log.
#include <optional>
#include <span>

#include "game/weapons/weapon.h"

namespace engine {
class Object;
}

namespace game {

class PlayerController;
class WeaponManager;

struct WeaponKind {
    Weapon::Weapon_ weapon;
    // The enumeration's name, for logs and reports.
    const char* name;
    // The collision tag of the weapon's objects.
    const char* tag;
    // The manager's class, for messages when it is missing from the scene.
    const char* managerName;
    // The live manager, or nullptr when the scene has none; absent while the weapon is not built.
    WeaponManager* (*manager)();
    // A turn starts with TapToLaunch(turnTap); without one it launches at once.
    std::optional<float> turnTap;
    // The tap routine asks again after this many seconds; without it, it taps once.
    std::optional<float> tapRepeat;

    bool built() const { return manager != nullptr; }

    // The player's launch (PlayerController.Launch when this weapon is selected). A missing
    // manager of a built weapon is a scene fault and throws.
    void Launch(PlayerController& PC) const;
    // The start of this weapon's period in the rotation; throws like Launch.
    void StartTurn(PlayerController& PC) const;
    // Stops its routines; a manager missing from the scene has nothing running.
    void Stop() const;
    // Resets its pool before a reload; nothing without a manager.
    void ResetPool() const;
    // Its manager's buy operation with the coin balance; nothing without a manager.
    void Buy(int balance) const;
};

// The rows in Weapon_ order: Arrow, Sword, Nuke, Grenade (also the order weapons stop and reset).
std::span<const WeaponKind> WeaponKinds();
// The row of `w`, or nullptr for a value that names no weapon.
const WeaponKind* FindWeaponKind(int w);

// Every weapon stopped, in table order.
void StopEveryWeapon();
// Every pool reset, in table order.
void ResetEveryWeaponPool();
// Does the object carry the tag of one of the player's weapons?
bool HasWeaponTag(const engine::Object& o);

}  // namespace game
