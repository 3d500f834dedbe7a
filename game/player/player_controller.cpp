#include "game/player/player_controller.h"

#include <algorithm>
#include <cstdint>

#include <spdlog/spdlog.h>

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/ui/image.h"
#include "game/flow/game_manager.h"
#include "game/flow/require.h"
#include "game/interface/ui_manager.h"
#include "game/player/lauch_point.h"
#include "game/player/player_health_trigger.h"
#include "game/weapons/weapon_kinds.h"

namespace game {
namespace {
const engine::Registration<PlayerController> kRegistration("PlayerController", [](auto& t) {
    t.Field("SelectedWeapon", &PlayerController::SelectedWeapon, Weapon::All);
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
    if (const WeaponKind* kind = FindWeaponKind(SelectedWeapon)) kind->Launch(*this);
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
    Require(GameManager::instance, "GameManager").GameOver(0.0f);
}

}  // namespace game
