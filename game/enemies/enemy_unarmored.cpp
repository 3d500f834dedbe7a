/*
 * Steers an enemy by random turns. BatchUpdate lets the base class step it, then counts timeleft
 * down in play and calls ChnageDirection at zero; other callers can turn it through the same
 * method. Each turn restarts the countdown, and a dead enemy neither steps nor turns.
 */
#include "game/enemies/enemy_unarmored.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/tween/tweens.h"
#include "game/enemies/enemy_animator_controller.h"
#include "game/flow/game_manager.h"

namespace game {

namespace {

const engine::Registration<EnemyUnarmored, EnemyController> kReg("EnemyUnarmored", [](auto& t) {
    t.Operation("ChnageDirection", &EnemyUnarmored::ChnageDirection);
    t.Operation("ReachDistination", &EnemyUnarmored::ReachDistination);
});

constexpr float kWanderSeconds = 10.0f;
constexpr float kFirstTurnSeconds = 1.0f;
constexpr float kTurnSeconds = 0.25f;

}  // namespace

void EnemyUnarmored::FirstFrame() {
    MyStart();
    // Replaces the member's 10 s default, so the first timed turn comes one second into play.
    timeleft = kFirstTurnSeconds;
}

void EnemyUnarmored::BatchUpdate() {
    if (dead) return;
    MyUpdate();
    // The wandering timer runs only in play: in the main menu enemies walk straight.
    if (!GameManager::instance || !GameManager::instance->IsGamePlayState()) return;
    timeleft -= engine().time().delta;
    if (timeleft <= 0.0f) {
        timeleft = kWanderSeconds;
        ChnageDirection(-1);
    }
}

void EnemyUnarmored::ChnageDirection(int value) {
    if (dead) return;
    const float angle =
        value == -1 ? engine().random().Range(10.0f, 180.0f) : engine().random().Range(100.0f, 180.0f);
    engine::Tweens& tweens = engine().tweens();
    // Stops a turn still running, since two rotations would otherwise drive the same object. A yaw
    // of 90 with an angle of 120 then aims at 210.
    tweens.PauseAll(object());
    // Always toward increasing yaw, levelling any tilt.
    const float yaw = transform().eulerAngles().y;
    tweens.RotateTo(object(), glm::vec3(0.0f, yaw + angle, 0.0f), kTurnSeconds).SetEase(engine::Ease::Linear);
    timeleft = kWanderSeconds;
}

void EnemyUnarmored::ReachDistination() {
    ChnageDirection(0);
    if (EAC) {
        EAC->ResetAnimator();
        EAC->PlayRunAnimation();
    }
    dontmove = false;
}

}  // namespace game
