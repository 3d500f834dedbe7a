#pragma once
// An unarmored enemy (ordinary or giant): walks straight along its facing and wanders by
// turning every 10 s and at obstacle markers; a hider first hides at its marker for 10 s.
#include "game/enemies/enemy_controller.h"

namespace game {

class EnemyUnarmored : public EnemyController {
  public:
    void FirstFrame() override;
    void BatchUpdate() override;
    // Turns toward increasing yaw: -1 for the timed turn (10..180 degrees), else 100..180.
    void ChnageDirection(int value);
    // After hiding: turn away, run on.
    void ReachDistination() override;

    float timeLeft() const { return timeleft; }

  private:
    float timeleft = 10.0f;
};

}  // namespace game
