#pragma once
// The nuke weapon: a pool of two nukes taken in turn. While the nuke is the active weapon one
// drops every 4 s from high above the end of the aim path, straight down, moved by hand, and
// explodes at the level's nuke ground height unless it met a structure first. The tap, stop,
// reset and purchase plumbing is the weapon family's (weapon_manager.h).
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/identity.h"
#include "engine/core/routine.h"
#include "game/weapons/weapon_manager.h"

namespace engine {
class Collider;
class RigidBody;
}  // namespace engine

namespace game {

class NukeInfo;
class PlayerController;

class NukeManager : public WeaponManagerOf<NukeManager> {
  public:
    static constexpr int kPoolSize = 2;
    // The drop: from this high above the aimed point, at this speed, until this close.
    static constexpr float kDropHeight = 300.0f;
    static constexpr float kDropSpeed = 600.0f;
    static constexpr float kArrivalDistance = 0.1f;
    // The explosion: the killer volume's scale and how long it stays grown, then the push on
    // loose bodies around the nuke, then the nuke is hidden.
    static constexpr float kKillerScale = 111.0f;
    static constexpr float kKillerTime = 0.25f;
    static constexpr float kPushRadius = 50.0f;
    static constexpr float kPushStrength = 300.0f;
    static constexpr float kPushUpward = 50.0f;
    static constexpr float kHideAfterPush = 0.1f;
    // Vibrations in ms: the arrival, then the explosion.
    static constexpr long kArrivalVibration = 8;
    static constexpr long kBlastVibration = 10;

    engine::Ref<NukeInfo> NukePrefab;

    NukeManager() : WeaponManagerOf(Weapon::Nuke) {}

    // Restarts the drop of the next nuke onto the end of PC's aim path.
    void NukeLaunch(PlayerController* PC) { LaunchBy(PC); }
    // Stops the drop and the tap and hides every nuke; a running explosion goes on.
    void StopEveryCor() override;
    // Every nuke reset, parked under this manager and deactivated.
    void ResetNukes();
    void ResetPool() override { ResetNukes(); }
    void BuyOrSelectNuke(int price) { BuyWithCoins(price); }
    // The next nuke of the ring (the two alternate), whatever it is doing.
    NukeInfo* GetNuke();
    // Replaces the running explosion, if any, by NI's at CollisionPoint.
    void NukeAttack(const glm::vec3& CollisionPoint, NukeInfo& NI);
    void StopNukeAttackCor();

    const std::vector<engine::Ref<NukeInfo>>& nukes() const { return Nukes; }
    bool attackRunning() const { return NukeAttackCor.running(); }

  private:
    void CreatePool() override { createNukes(); }
    void createNukes();
    engine::Routine DelayLaunch(engine::Ref<PlayerController> PC) override;
    engine::Routine DelayNukeAttack(glm::vec3 CollisionPoint, engine::Ref<NukeInfo> NI);
    // Every loose body near `centre` is thrown up from where it is.
    void PushLooseBodies(const glm::vec3& centre);

    std::vector<engine::Ref<NukeInfo>> Nukes;
    engine::RoutineHandle NukeAttackCor;
    // The aim path of the drop being launched, the colliders in reach of the blast being handled
    // and the bodies already pushed; kept to spare allocations per drop and per blast.
    std::vector<glm::vec3> path_;
    std::vector<engine::Collider*> inReach_;
    std::vector<engine::RigidBody*> pushed_;
};

}  // namespace game
