#pragma once
// The sword weapon: one pooled sword that slams onto the aimed spot every 2.5 s while active and
// sends waves sideways. Same manager pattern as the arrows (survives reloads, launch and tap
// routines, stop, reset, purchase).
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "engine/core/routine.h"

namespace engine {
class Transform;
}

namespace game {

class SwordInfo;
class PlayerController;

class SwordManager : public engine::Component {
  public:
    static inline SwordManager* instance = nullptr;
    static constexpr float kRepeat = 2.5f;
    static constexpr float kStrikeTime = 0.5f;
    static constexpr float kImpulse = 125.0f;

    engine::Ref<SwordInfo> SwordPrefab;

    void Wake() override;
    void OnDestroy() override;

    // Restarts the strike from PC's camera towards the end of its aim path.
    void SwordLaunch(PlayerController* PC);
    // After `time` s asks the current player to launch, then re-arms itself for 2.5 s.
    void TapToLaunch(float time);
    // Stops strike and tap, hides the blade, its hand and its waves.
    void StopEveryCor();
    void StopLaunchCor();
    void StopTapLaunchCor();
    // Resets the sword and parks it far out of sight under this manager.
    void ResetSword();
    void BuyOrSelectSword(int price);
    // A wave touched EC: push its non-kinematic body along Direction (sword space) by 125.
    void SwordEffect(const glm::vec3& Direction, engine::Transform& EC, SwordInfo& SI);

    SwordInfo* sword() const;
    const glm::vec3& restingPosition() const { return positions; }
    // The blade's pitch in degrees before a strike along an aim path of `points` points.
    static float StrikePitch(size_t points);

  private:
    void createsword();
    engine::Routine DelayLaunch(engine::Ref<PlayerController> PC);
    engine::Routine DelayTapToLaunch(float time);

    engine::Ref<SwordInfo> Sword;
    glm::vec3 positions{5.0f, 3.0f, 3.2f};
    engine::RoutineHandle LaunchCor;
    engine::RoutineHandle TapLaunchCor;
};

}  // namespace game
