/*
 * Turns the rig each frame to two stored angles, which the current level sets in the main menu
 * state and swipes change in the game play state. In other states, or with no game manager, the
 * last angles are applied again.
 */
#include "game/player/player_camera.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/input/touch_input.h"
#include "game/flow/game_manager.h"
#include "game/levels/level_info.h"
#include "game/levels/level_manager.h"

namespace game {
namespace {
const engine::Registration<PlayerCamera> kRegistration("PlayerCamera", [](auto& t) {
    t.Field("mouseSensitivity", &PlayerCamera::mouseSensitivity);
    t.Field("XMinMax", &PlayerCamera::XMinMax);
    t.Field("YMinMax", &PlayerCamera::YMinMax);
    t.Field("valuex", &PlayerCamera::valuex);
    t.Field("valuey", &PlayerCamera::valuey);
});
}  // namespace

void PlayerCamera::Frame() {
    if (GameManager* gm = GameManager::instance) {
        if (gm->IsMainMenuState()) {
            LevelInfo* level = LevelManager::instance ? LevelManager::instance->CurrentLevel.Get() : nullptr;
            if (level) {
                // The level's start aim, unclamped: the level author picks it.
                valuex = level->CusorStartLevelValue.x;
                valuey = level->CusorStartLevelValue.y;
            }
        }
        if (gm->IsGamePlayState()) {
            engine::TouchInput& input = engine().input();
            // Swipe deltas are already per frame, so they are not scaled by the frame time.
            valuex += input.GetAxis("Mouse X") * mouseSensitivity;
            // Subtracted, so a positive delta lowers the angle: from 10 with sensitivity 1, a
            // delta of 3 gives 7.
            valuey -= input.GetAxis("Mouse Y") * mouseSensitivity;
            // std::clamp needs its low bound not above its high one; with limits entered as (45,
            // -45) the max makes both 45 and pins the angle there.
            valuex = std::clamp(valuex, XMinMax.x, std::max(XMinMax.x, XMinMax.y));
            valuey = std::clamp(valuey, YMinMax.x, std::max(YMinMax.x, YMinMax.y));
        }
    }
    transform().SetRotation(engine::QuatFromEuler(glm::vec3(valuey, valuex, 0.0f)));
}

}  // namespace game
