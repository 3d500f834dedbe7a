#include "game/player/player_controller.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/ui/image.h"
#include "game/flow/game_manager.h"
#include "game/interface/ui_manager.h"
#include "game/player/lauch_point.h"
#include "game/player/player_health_trigger.h"
#include "game/weapons/arrows_manager.h"
#include "game/weapons/sword_manager.h"

namespace game {
namespace {
const engine::Registration<PlayerController> kRegistration("PlayerController", [](auto& t) {
    t.Field("SelectedWeapon", &PlayerController::SelectedWeapon);
    t.Field("PlayerHealth", &PlayerController::PlayerHealth);
    t.Field("LaunchPoint_", &PlayerController::LaunchPoint_);
    t.Operation("Launch", &PlayerController::Launch);
    t.Operation("HitByEnemyWeapon", &PlayerController::HitByEnemyWeapon);
});

// The health bar is feedback only: when it is missing the play still ends at 0 health.
UIManager* Interface(const char* what) {
    UIManager* ui = UIManager::instance;
    if (!ui || !ui->GamePlayProgressBarBackGroundImage || !ui->GamePlayPlayerHealthBar) {
        spdlog::error("PlayerController: no health bar in the interface to {}", what);
        return nullptr;
    }
    return ui;
}
}  // namespace

void PlayerController::FirstFrame() {
    HitByEnemyWeapon(0);
    if (UIManager* ui = Interface("hide")) ui->GamePlayProgressBarBackGroundImage->object().SetActive(false);
}

void PlayerController::Launch() {
    StopRoutine(LaunchCor);
    LaunchCor = StartRoutine(DelayLaunch());
}

engine::Routine PlayerController::DelayLaunch() {
    co_await engine::WaitSeconds{0.0};
    // The weapon in force is the one selected when the launch comes due, not when it was asked.
    switch (SelectedWeapon) {
        case Weapon::Arrow:
            if (!ArrowsManager::instance) throw std::runtime_error("no ArrowsManager to launch the arrow");
            ArrowsManager::instance->ArrowLaunch(this);
            break;
        case Weapon::Sword:
            if (!SwordManager::instance) throw std::runtime_error("no SwordManager to launch the sword");
            SwordManager::instance->SwordLaunch(this);
            break;
        case Weapon::Nuke:     // NukeManager::instance->NukeLaunch(this) once the nuke exists
        case Weapon::Grenade:  // GrenadeManager::instance->GrenadeLaunch(this) once the grenade exists
            break;
    }
}

void PlayerController::HitByEnemyWeapon(int value) {
    // Wide arithmetic: a scene event may pass any number.
    Health = static_cast<int32_t>(std::clamp<int64_t>(int64_t{Health} - value, INT32_MIN, INT32_MAX));
    UIManager* ui = Interface("update");
    if (ui) {
        ui->GamePlayProgressBarBackGroundImage->object().SetActive(true);
        const float fill = static_cast<float>(Health) / static_cast<float>(kFullHealth);
        ui->GamePlayPlayerHealthBar->SetFillAmount(std::clamp(fill, 0.0f, 1.0f));
    }
    if (Health > 0) {
        if (ui) ui->ShowPlayerHealthDamage();
        return;
    }
    Health = 0;
    if (!GameManager::instance) throw std::runtime_error("no GameManager to end the play");
    GameManager::instance->GameOver(0.0f);
}

}  // namespace game
