#pragma once
// The grenade weapon: an Object Pool of 1000 grenades built once per run, and a launch routine that
// throws one grenade every 0.35 s with a small yaw spread and lights each one as the next is due.
// Each detonation runs here, on the manager, so grenades already thrown still burst after the
// weapons stop; a pool reset cancels them. The tap, stop, reset and purchase plumbing is the weapon
// family's (weapon_manager.h).
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/identity.h"
#include "engine/core/routine.h"
#include "game/weapons/weapon_manager.h"

namespace engine {
class Collider;
class RigidBody;
class Transform;
}  // namespace engine

namespace game {

class GrenadeInfo;
class PlayerController;

class GrenadeManager : public WeaponManagerOf<GrenadeManager> {
  public:
    static constexpr int kPoolSize = 1000;
    static constexpr float kLaunchInterval = 0.35f;
    static constexpr float kSpreadDegrees = 5.0f;
    // The stream lights a grenade with this wait once the next throw is due.
    static constexpr float kLightDelay = 0.3f;
    // After the wait, a random fuse in this range (seconds).
    static constexpr float kFuseMin = 0.4f;
    static constexpr float kFuseMax = 1.0f;
    // The blast volume's scale while it is grown, and how long each stage of the burst lasts.
    static constexpr float kBlastScale = 6.25f;
    static constexpr float kBlastPushDelay = 0.1f;
    static constexpr float kBlastLinger = 0.4f;
    // The push on loose bodies near a burst: each body within kPushReach is pushed straight up.
    static constexpr float kPushReach = 2.0f;
    static constexpr float kPushStrength = 300.0f;
    static constexpr float kPushRadius = 1.0f;
    static constexpr float kPushUpwards = 1.0f;

    engine::Ref<GrenadeInfo> GrenadePrefab;
    std::vector<engine::Ref<GrenadeInfo>> Grenades;
    // Launch speed in units per second.
    float GrenadeRange = 10.0f;

    GrenadeManager() : WeaponManagerOf(Weapon::Grenade) {}

    // Restarts the stream from PC's launch point; it runs until stopped.
    void GrenadeLaunch(PlayerController* PC) { LaunchBy(PC); }
    // Every grenade reset (its detonation cancelled), parked under this manager and deactivated.
    void ResetGrenades();
    void ResetPool() override { ResetGrenades(); }
    // Buys the grenade if it is not owned and `price` (the coin balance) covers its price. The
    // name is the arrow manager's, as the shop calls it.
    void BuyOrSelectArrow(int price) { BuyWithCoins(price); }
    // The next grenade of the ring, whatever it is doing.
    GrenadeInfo* GetGrenade();
    // Euler degrees of `t` with the yaw spread by a random [-5, 5] degrees.
    glm::vec3 GetRotation(const engine::Transform& t) { return SpreadYaw(t, kSpreadDegrees); }
    // Throws the next grenade from PC's launch point along the aim, or spread in yaw; it is in
    // flight and in the batched updates, but not lit.
    GrenadeInfo& Throw(PlayerController& PC, bool spread);
    // Lights G: its detonation starts after `time` s and a random fuse, replacing a pending one.
    void GrenadeDetonate(GrenadeInfo& G, float time);
    // Stops the given detonation, if there is one.
    void StopDetonateCor(engine::RoutineHandle& D) { StopRoutine(D); }

    int nextGrenadeIndex() const { return RingCursor; }

  private:
    void CreatePool() override { CreateGrenades(); }
    void CreateGrenades();
    engine::Routine DelayLaunch(engine::Ref<PlayerController> PC) override;
    engine::Routine DelayGrenadeDetonate(engine::Ref<GrenadeInfo> G, float time);
    // Pushes every loose body near `centre` once, grenades excepted.
    void PushLooseBodies(const glm::vec3& centre);

    // The colliders in reach of the burst being handled, and the bodies already pushed; kept to
    // spare allocations per burst.
    std::vector<engine::Collider*> inReach_;
    std::vector<engine::RigidBody*> pushed_;
};

}  // namespace game
