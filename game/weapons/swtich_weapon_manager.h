#pragma once
// The loadout and its timed rotation: each weapon of the loadout is active for a period, then the
// next one takes over, wrapping to the first. Also the entry point of the shop's buy buttons.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "engine/core/routine.h"
#include "game/flow/stored_records.h"
#include "game/weapons/weapon.h"

namespace engine {
class Text;
class AudioSource;
class Object;
}  // namespace engine

namespace game {

class WeaponInfo;
class WeaponSelectedUIInfo;

// One weapon's switch time (a plain value record, authored in the scene).
class weapons_ {
  public:
    float switchtime = 0.0f;
    Weapon::Weapon_ weapon = Weapon::Arrow;
};

class SwtichWeaponManager : public engine::Component {
  public:
    static inline SwtichWeaponManager* instance = nullptr;

    // One entry per weapon; its order is also the order of the shop buttons.
    std::vector<weapons_> weapon;
    CurrentSelectedWeapons CurrentWeapons;
    engine::Ref<engine::Text> timerText;
    engine::Ref<engine::AudioSource> AS;

    // Loadout slots when the scene has no selection screen.
    static constexpr int kDefaultLoadoutSlots = 3;

    void Wake() override;
    void FirstFrame() override;
    void Frame() override;
    void OnDestroy() override;

    // Schedules a switch to the next loadout entry after `time` seconds (0: next frame),
    // replacing a pending one.
    void SwitchWeapon(float time);
    // Stops the launch and tap routines of the arrow, sword, nuke and grenade managers.
    void StopWeapons();
    // Appends `w` to the loadout (dropping the oldest entry when it is full) and saves it.
    void AddNewWeapon(Weapon::Weapon_ w);
    // A shop button: `buttonSource` is the button's own audio source, for the purchase sound.
    // Selects an owned weapon, otherwise tries to buy it with the stored coin balance; the first
    // press of a locked weapon ends the first-purchase tutorial. Then the shop is redrawn.
    void BuyWeapon(Weapon::Weapon_ w, engine::AudioSource* buttonSource);
    bool AlreadyExistInCurrentWeapon(Weapon::Weapon_ w) const;
    // Index of the first occurrence of `w` in the loadout, -1 if absent.
    int AlreadyExistInCurrentWeaponIndexNumber(Weapon::Weapon_ w) const;
    // Is the object one of the player's weapons (by tag)?
    static bool isAWeapon(const engine::Object& tag_);
    // Stops WI's pending deferred activation, if any.
    void StopEnableDisableMesh_Cor(WeaponInfo& WI);
    // Replaces WI's pending deferred activation: after `time` s its object becomes active (`value`).
    void EnableDisableMesh(WeaponInfo& WI, bool value, float time);

    // Read-only views for the interface and tests.
    int currentIndex() const { return counter; }
    float timeLeft() const { return timeleft; }
    float totalTime() const { return totaltime; }
    bool started() const { return start_; }
    // The number of loadout slots of the selection screen.
    int LoadoutCapacity() const;
    // The slot of the active weapon; none before the first switch.
    WeaponSelectedUIInfo* currentSlot() const { return CurrentSelectWeaponUI.Get(); }

  private:
    float GetTime(Weapon::Weapon_ w) const;
    engine::Routine DelaySwitchWeapon(float time);
    void AttackWithSelectedWeapon(Weapon::Weapon_ w);
    engine::Routine DelayEnableDisableMesh(engine::Ref<WeaponInfo> WI, bool value, float time);
    void FirstTimeWeaponSelect();
    bool InExtraTime() const;

    int counter = -1;
    float timeleft = 0.0f;
    float totaltime = 0.0f;
    bool start_ = false;
    engine::Ref<WeaponSelectedUIInfo> CurrentSelectWeaponUI;
    engine::RoutineHandle SwitchWeaponCor;
    std::string timerBuffer_;
};

// The timer text: general number format, up to seven significant digits.
std::string FormatTimer(float seconds);

}  // namespace game
