#pragma once
// The enemy animator's phases: integer "Phase" (0 idle, 1 walk, 2 run, 3 attack, 4 hide) and
// the trigger "Reset". Every call does nothing without an animator. A model starts in its walk:
// enemies move from the moment they are sent, and nothing else asks for the walk.
#include "engine/core/component.h"
#include "engine/core/identity.h"

namespace engine {
class Animator;
}

namespace game {

class EnemyAnimatorController : public engine::Component {
  public:
    static constexpr const char* kPhase = "Phase";
    static constexpr const char* kReset = "Reset";

    engine::Ref<engine::Animator> animator;

    void Wake() override;
    void PlayIdleAnimation();
    void PlayWalkAnimation();
    void PlayRunAnimation();
    void PlayAttackAnimation();
    void PlayHideAnimation();
    // Phase 0 and the "Reset" trigger.
    void ResetAnimator();

  private:
    void SetPhase(int phase);
};

}  // namespace game
