#pragma once
// The arrow weapon: an Object Pool of 1000 arrows built once per run (the manager survives scene
// reloads), a launch routine that streams one arrow per frame with a small yaw spread, a tap
// routine, stop, pool reset and purchase. The other weapon managers follow the same pattern.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "engine/core/routine.h"

namespace engine {
class Transform;
}

namespace game {

class ArrowInfo;
class PlayerController;

class ArrowsManager : public engine::Component {
  public:
    static inline ArrowsManager* instance = nullptr;
    static constexpr int kPoolSize = 1000;
    static constexpr float kLaunchInterval = 0.01f;
    static constexpr float kSpreadDegrees = 5.0f;

    engine::Ref<ArrowInfo> ArrowPrefab;
    std::vector<engine::Ref<ArrowInfo>> Arrows;
    // Launch speed in units per second; also the speed of the predicted aim line.
    float ArrowRange = 10.0f;

    void Wake() override;
    void OnDestroy() override;

    // Restarts the stream from PC's launch point; it runs until stopped.
    void ArrowLaunch(PlayerController* PC);
    // After `time` s asks the current player to launch its selected weapon.
    void TapToLaunch(float time);
    void StopEveryCor();
    void StopLaunchCor();
    void StopTapLaunchCor();
    // Every arrow reset, parked under this manager and deactivated.
    void ResetArrows();
    // Buys the arrow if it is not owned and `price` (the coin balance) covers its price.
    void BuyOrSelectArrow(int price);
    // The next arrow of the ring, whatever it is doing.
    ArrowInfo* GetArrow();
    // Euler degrees of `t` with the yaw spread by a random [-5, 5] degrees.
    glm::vec3 GetArrowRotation(const engine::Transform& t);

    int nextArrowIndex() const { return ArrowCount; }

  private:
    void CreateArrows();
    engine::Routine DelayLaunch(engine::Ref<PlayerController> PC);
    engine::Routine DelayTapToLaunch(float time);

    int ArrowCount = 0;
    engine::RoutineHandle LaunchCor;
    engine::RoutineHandle TapLaunchCor;
};

// The buy rule shared by the weapon managers: nothing if `weapon` is owned or `balance` is below
// its price; otherwise marks it owned, adds it to the loadout, takes the price off the coins.
void BuyWeaponWithCoins(int weapon, int balance);

}  // namespace game
