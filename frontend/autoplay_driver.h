#pragma once
// A player that plays through the normal input path only: it shops in the main menu (see
// AutoplayShopper) and then taps to start, swipes the aim, and taps Next on the level-complete
// screen and Retry on the game-over screen. It reads the scene as a
// player reads the screen (where the enemies are, which weapon is up); it never calls the game. It
// can wait first, as a player who leaves the title screen open for a while, or never aim at all.
//
// How it aims depends on the weapon up, or the one about to take over: arrows and grenades go at the
// nearest threat (archers and spear throwers before the rest, since they are the ones that hurt),
// led by their movement; the sword and the nuke go at the middle of the biggest group of live
// enemies within their reach.
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/identity.h"
#include "engine/input/touch_input.h"
#include "frontend/autoplay_shopper.h"

namespace engine {
class Engine;
}

namespace game {
class EnemyController;
class PlayerCamera;
}  // namespace game

namespace frontend {

class AutoplayDriver : public engine::InputDriver {
  public:
    enum class Mode {
        Aim,   // plays: shops, aims and taps through the screens
        Idle,  // taps through the screens but never aims nor shops (a nuke wins unaimed), so the
               // enemies can win
    };

    // Plays from `startAfter` seconds of game time on; gives no input before.
    explicit AutoplayDriver(engine::Engine& engine, double startAfter = 0.0, Mode mode = Mode::Aim,
                            glm::vec2 screenSize = {1280, 720})
        : engine_(engine),
          screen_(screenSize),
          startAfter_(startAfter),
          mode_(mode),
          shopper_(engine, screenSize) {}
    void Poll(engine::InputFrame& frame) override;

  private:
    void Aim(engine::InputFrame& frame);
    // Swipes so the path's landing point moves towards aimAt: turn for the bearing, lift or lower
    // for the range.
    void Steer(engine::InputFrame& frame, const game::PlayerCamera& camera, glm::vec3 origin, glm::vec3 aimAt,
               glm::vec3 landing);
    // The live enemy to shoot at with arrows or grenades, kept while it lives.
    game::EnemyController* Threat(glm::vec3 origin);
    // Taps a named button once `wait` seconds of its screen have passed, then every 2 s.
    void TapButton(const char* name);

    engine::Engine& engine_;
    glm::vec2 screen_;
    double startAfter_;
    Mode mode_;
    AutoplayShopper shopper_;
    // The enemy being aimed at, kept until it dies, and its estimated velocity for leading it.
    engine::Ref<game::EnemyController> target_;
    glm::vec3 lastTargetPosition_{0.0f};
    glm::vec3 targetVelocity_{0.0f};
    uint64_t trackedFrame_ = 0;
    int state_ = -1;
    double stateSince_ = 0.0;
    double lastTap_ = -10.0;
};

}  // namespace frontend
