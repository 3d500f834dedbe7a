#pragma once
// The sword weapon: one pooled sword that slams onto the aimed spot every 2.5 s while active and
// sends waves sideways. The tap, stop, reset and purchase plumbing is the weapon family's
// (weapon_manager.h).
#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/identity.h"
#include "engine/core/routine.h"
#include "game/weapons/weapon_manager.h"

namespace engine {
class Transform;
}

namespace game {

class SwordInfo;
class PlayerController;

class SwordManager : public WeaponManagerOf<SwordManager> {
  public:
    static constexpr float kStrikeTime = 0.5f;
    static constexpr float kImpulse = 125.0f;

    engine::Ref<SwordInfo> SwordPrefab;

    SwordManager() : WeaponManagerOf(Weapon::Sword) {}

    // Restarts the strike from PC's camera towards the end of its aim path.
    void SwordLaunch(PlayerController* PC) { LaunchBy(PC); }
    // Stops strike and tap, hides the blade, its hand and its waves.
    void StopEveryCor() override;
    // Resets the sword and parks it far out of sight under this manager.
    void ResetSword();
    void ResetPool() override { ResetSword(); }
    void BuyOrSelectSword(int price) { BuyWithCoins(price); }
    // A wave touched EC: push its non-kinematic body along Direction (sword space) by 125.
    void SwordEffect(const glm::vec3& Direction, engine::Transform& EC, SwordInfo& SI);

    SwordInfo* sword() const;
    const glm::vec3& restingPosition() const { return positions; }
    // The blade's pitch in degrees before a strike along an aim path of `points` points.
    static float StrikePitch(size_t points);

  private:
    // The aim path of the strike being launched, in room kept from the last one.
    std::vector<glm::vec3> path_;
    void CreatePool() override { createsword(); }
    void createsword();
    // The blade rests at the gameplay camera between strikes, and the camera is new with each
    // level: room for the blade among its children, taken when the weapons stop at a turn
    // change (before any strike of a level), so that a strike does not grow the list.
    void MakeRoomAtCamera(const SwordInfo& s);
    engine::Routine DelayLaunch(engine::Ref<PlayerController> PC) override;

    engine::Ref<SwordInfo> Sword;
    glm::vec3 positions{5.0f, 3.0f, 3.2f};
};

}  // namespace game
