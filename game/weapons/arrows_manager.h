#pragma once
// The arrow weapon: an Object Pool of 1000 arrows built once per run, and a launch routine that
// streams one arrow per frame with a small yaw spread. The tap, stop, reset and purchase plumbing
// is the weapon family's (weapon_manager.h).
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/identity.h"
#include "engine/core/routine.h"
#include "game/weapons/weapon_manager.h"

namespace engine {
class Transform;
}

namespace game {

class ArrowInfo;
class PlayerController;

class ArrowsManager : public WeaponManagerOf<ArrowsManager> {
  public:
    static constexpr int kPoolSize = 1000;
    static constexpr float kLaunchInterval = 0.01f;
    static constexpr float kSpreadDegrees = 5.0f;

    engine::Ref<ArrowInfo> ArrowPrefab;
    std::vector<engine::Ref<ArrowInfo>> Arrows;
    // Launch speed in units per second; also the speed of the predicted aim line.
    float ArrowRange = 10.0f;

    ArrowsManager() : WeaponManagerOf(Weapon::Arrow) {}

    // Restarts the stream from PC's launch point; it runs until stopped.
    void ArrowLaunch(PlayerController* PC) { LaunchBy(PC); }
    // Every arrow reset, parked under this manager and deactivated.
    void ResetArrows();
    void ResetPool() override { ResetArrows(); }
    // Buys the arrow if it is not owned and `price` (the coin balance) covers its price.
    void BuyOrSelectArrow(int price) { BuyWithCoins(price); }
    // The next arrow of the ring, whatever it is doing.
    ArrowInfo* GetArrow();
    // Euler degrees of `t` with the yaw spread by a random [-5, 5] degrees.
    glm::vec3 GetArrowRotation(const engine::Transform& t) { return SpreadYaw(t, kSpreadDegrees); }

    int nextArrowIndex() const { return RingCursor; }

  private:
    void CreatePool() override { CreateArrows(); }
    void CreateArrows();
    engine::Routine DelayLaunch(engine::Ref<PlayerController> PC) override;
};

}  // namespace game
