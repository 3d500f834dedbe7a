#include "game/weapons/arrows_manager.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/physics/rigid_body.h"
#include "game/flow/game_keys.h"
#include "game/flow/player_manager.h"
#include "game/flow/pooled_manager.h"
#include "game/flow/update_manager.h"
#include "game/interface/game_currency_handler.h"
#include "game/player/lauch_point.h"
#include "game/player/player_controller.h"
#include "game/weapons/arrow_info.h"
#include "game/weapons/swtich_weapon_manager.h"

namespace game {
namespace {
const engine::Registration<ArrowsManager> kRegistration("ArrowsManager", [](auto& t) {
    t.Field("ArrowPrefab", &ArrowsManager::ArrowPrefab);
    t.Field("ArrowRange", &ArrowsManager::ArrowRange);
    t.Operation("StopEveryCor", &ArrowsManager::StopEveryCor);
    t.Operation("ResetArrows", &ArrowsManager::ResetArrows);
    t.Operation("BuyOrSelectArrow", &ArrowsManager::BuyOrSelectArrow);
});

engine::Transform& LaunchOrigin(PlayerController& pc) {
    LauchPoint* lp = pc.LaunchPoint_.Get();
    if (!lp || lp->launchPoints.empty() || !lp->launchPoints[0])
        throw std::runtime_error("the player has no launch point to launch from");
    return lp->launchPoints[0]->transform();
}
}  // namespace

void BuyWeaponWithCoins(int weapon, int balance) {
    GameKeys* keys = GameKeys::instance;
    if (!keys) throw std::runtime_error("no GameKeys in the scene");
    if (keys->GetWeaponLockStatus(weapon) != 0) return;
    const int price = keys->GetWeaponPrice(weapon);
    if (balance < price) return;
    keys->SetWeaponLockStatus(weapon, 1);
    if (SwtichWeaponManager::instance)
        SwtichWeaponManager::instance->AddNewWeapon(static_cast<Weapon::Weapon_>(weapon));
    if (GameCurrencyHandler* coins = GameCurrencyHandler::instance) {
        coins->AddToCoins(-price);
        coins->SaveCoins();
        coins->UpdateUI();
    } else {
        // Without the coin counter the balance is still charged, so a purchase is never free.
        keys->SetCoins(std::max(0, keys->GetCoins() - price));
    }
}

void ArrowsManager::Wake() {
    if (!ClaimPooledManager(*this)) return;
    instance = this;
    CreateArrows();
}

void ArrowsManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void ArrowsManager::CreateArrows() {
    Arrows.clear();
    if (!ArrowPrefab) throw std::runtime_error("ArrowsManager has no ArrowPrefab");
    const engine::Object& prefab = ArrowPrefab->object();
    Arrows.reserve(kPoolSize);
    for (int i = 0; i < kPoolSize; ++i) {
        engine::Object& copy =
            engine().Instantiate(prefab, glm::vec3(0.0f), glm::quat(1, 0, 0, 0), &object());
        copy.SetActive(false);
        Arrows.emplace_back(copy.GetComponent<ArrowInfo>());
    }
}

ArrowInfo* ArrowsManager::GetArrow() {
    if (Arrows.empty()) throw std::runtime_error("the arrow pool is empty");
    if (ArrowCount < 0 || ArrowCount >= static_cast<int>(Arrows.size())) ArrowCount = 0;
    ArrowInfo* arrow = Arrows[static_cast<size_t>(ArrowCount)].Get();
    ArrowCount += 1;
    if (ArrowCount >= static_cast<int>(Arrows.size())) ArrowCount = 0;
    if (!arrow) throw std::runtime_error("a pooled arrow was destroyed");
    return arrow;
}

glm::vec3 ArrowsManager::GetArrowRotation(const engine::Transform& t) {
    glm::vec3 angles = t.eulerAngles();
    angles.y += engine().random().Range(-kSpreadDegrees, kSpreadDegrees);
    return angles;
}

void ArrowsManager::ArrowLaunch(PlayerController* PC) {
    StopLaunchCor();
    LaunchCor = StartRoutine(DelayLaunch(engine::Ref<PlayerController>(PC)));
}

engine::Routine ArrowsManager::DelayLaunch(engine::Ref<PlayerController> PC) {
    co_await engine::WaitSeconds{0.0};
    int i = 0;
    // The stream ends with its player's scene.
    while (PC) {
        ArrowInfo* arrow = GetArrow();
        engine::Object& o = arrow->object();
        o.SetActive(true);
        arrow->ResetMe();
        // Take the launch point's pose, then hang under the pool again with that pose.
        engine::Transform& t = o.transform();
        t.SetParent(&LaunchOrigin(*PC), false);
        t.localPosition = glm::vec3(0.0f);
        t.localRotation = glm::quat(1, 0, 0, 0);
        t.SetParent(&transform(), true);
        // The first arrow of a stream flies exactly along the aim.
        if (i > 0) t.SetEulerAngles(GetArrowRotation(t));
        if (engine::RigidBody* body = arrow->rig.Get()) {
            body->useGravity = true;
            body->isKinematic = false;
            body->SetVelocity(t.forward() * ArrowRange);
        }
        arrow->Allow = true;
        i += 1;
        if (UpdateManager* updates = UpdateManager::instance()) updates->RegisterArrowSlicedUpdate(arrow);
        co_await engine::WaitSeconds{kLaunchInterval};
    }
}

void ArrowsManager::TapToLaunch(float time) {
    StopTapLaunchCor();
    TapLaunchCor = StartRoutine(DelayTapToLaunch(time));
}

engine::Routine ArrowsManager::DelayTapToLaunch(float time) {
    co_await engine::WaitSeconds{time};
    PlayerManager::Current().Launch();
}

void ArrowsManager::StopEveryCor() {
    StopLaunchCor();
    StopTapLaunchCor();
}

void ArrowsManager::StopLaunchCor() {
    StopRoutine(LaunchCor);
}
void ArrowsManager::StopTapLaunchCor() {
    StopRoutine(TapLaunchCor);
}

void ArrowsManager::ResetArrows() {
    for (auto& ref : Arrows) {
        ArrowInfo* arrow = ref.Get();
        if (!arrow) continue;
        arrow->ResetMe();
        arrow->object().SetParent(&object(), true);
        arrow->object().SetActive(false);
    }
}

void ArrowsManager::BuyOrSelectArrow(int price) {
    BuyWeaponWithCoins(Weapon::Arrow, price);
}

}  // namespace game
