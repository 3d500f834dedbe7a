/*
 * Drives an enemy's pose through a single animator integer. The Play methods each pass their own
 * phase number to SetPhase, so the latest call wins, and they are registered as operations that
 * can be called by name. Waking selects the walk.
 */
#include "game/enemies/enemy_animator_controller.h"

#include "engine/core/type_registry.h"
#include "engine/media/animator.h"

namespace game {

namespace {
const engine::Registration<EnemyAnimatorController> kReg("EnemyAnimatorController", [](auto& t) {
    t.Field("animator", &EnemyAnimatorController::animator);
    t.Operation("PlayIdleAnimation", &EnemyAnimatorController::PlayIdleAnimation);
    t.Operation("PlayWalkAnimation", &EnemyAnimatorController::PlayWalkAnimation);
    t.Operation("PlayRunAnimation", &EnemyAnimatorController::PlayRunAnimation);
    t.Operation("PlayAttackAnimation", &EnemyAnimatorController::PlayAttackAnimation);
    t.Operation("PlayHideAnimation", &EnemyAnimatorController::PlayHideAnimation);
    t.Operation("ResetAnimator", &EnemyAnimatorController::ResetAnimator);
});
}  // namespace

// The reference is looked up at each call, so an animator assigned later is picked up, but phases
// asked for before that are lost.
void EnemyAnimatorController::SetPhase(int phase) {
    if (engine::Animator* a = animator.Get()) a->SetInteger(kPhase, phase);
}

// The animator's parameters start at 0, the idle pose, which would show every walker standing.
void EnemyAnimatorController::Wake() {
    PlayWalkAnimation();
}

void EnemyAnimatorController::PlayIdleAnimation() {
    SetPhase(0);
}
void EnemyAnimatorController::PlayWalkAnimation() {
    SetPhase(1);
}
void EnemyAnimatorController::PlayRunAnimation() {
    SetPhase(2);
}
void EnemyAnimatorController::PlayAttackAnimation() {
    SetPhase(3);
}
void EnemyAnimatorController::PlayHideAnimation() {
    SetPhase(4);
}

void EnemyAnimatorController::ResetAnimator() {
    engine::Animator* a = animator.Get();
    if (!a) return;
    // The phase returns to idle here, not to the walk that Wake chose; a caller that wants walking
    // must ask for it afterwards.
    a->SetInteger(kPhase, 0);
    a->SetTrigger(kReset);
}

}  // namespace game
