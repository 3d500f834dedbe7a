#pragma once
// A player that plays through the normal input path only: it taps to start, swipes the aim towards
// the nearest live enemy (for an area weapon, the middle of the biggest group), and taps Next on
// the level-complete screen and Retry on the game-over screen. It reads the scene as a player reads
// the screen; it never calls the game. It can wait first, as a player who leaves the title screen
// open for a while.
#include <glm/glm.hpp>

#include "engine/core/identity.h"
#include "engine/input/touch_input.h"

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
    // Plays from `startAfter` seconds of game time on; gives no input before.
    explicit AutoplayDriver(engine::Engine& engine, double startAfter = 0.0,
                            glm::vec2 screenSize = {1280, 720})
        : engine_(engine), screen_(screenSize), startAfter_(startAfter) {}
    void Poll(engine::InputFrame& frame) override;

  private:
    void Aim(engine::InputFrame& frame);
    // Swipes so the path's landing point moves towards aimAt: turn for the bearing, lift or lower
    // for the range.
    void Steer(engine::InputFrame& frame, const game::PlayerCamera& camera, glm::vec3 origin, glm::vec3 aimAt,
               glm::vec3 landing);
    // Taps a named button once `wait` seconds of its screen have passed, then every 2 s.
    void TapButton(const char* name);

    engine::Engine& engine_;
    glm::vec2 screen_;
    double startAfter_;
    // The enemy being aimed at, kept until it dies, and its estimated velocity for leading it.
    engine::Ref<game::EnemyController> target_;
    glm::vec3 lastTargetPosition_{0.0f};
    glm::vec3 targetVelocity_{0.0f};
    int state_ = -1;
    double stateSince_ = 0.0;
    double lastTap_ = -10.0;
};

}  // namespace frontend
