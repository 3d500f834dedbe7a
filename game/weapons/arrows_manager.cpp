#include "game/weapons/arrows_manager.h"
#include "game/analytics/run_summary.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/physics/rigid_body.h"
#include "game/analytics/run_summary.h"
#include "game/flow/update_manager.h"
#include "game/player/player_controller.h"
#include "game/weapons/arrow_info.h"
#include "game/weapons/hit_burst.h"

namespace game {
namespace {
const engine::Registration<ArrowsManager, WeaponManager> kRegistration("ArrowsManager", [](auto& t) {
    t.Field("ArrowPrefab", &ArrowsManager::ArrowPrefab);
    t.Field("ArrowRange", &ArrowsManager::ArrowRange);
    t.Operation("ResetArrows", &ArrowsManager::ResetArrows);
    t.Operation("BuyOrSelectArrow", &ArrowsManager::BuyOrSelectArrow);
});
}  // namespace

void ArrowsManager::CreateArrows() {
    CreateRing(Arrows, ArrowPrefab, kPoolSize, "ArrowPrefab");
    // One that leaves the level is never seen again: it waits out of the physics world until
    // it is handed out again.
    for (auto& item : Arrows)
        if (engine::RigidBody* body = item->rig.Get()) body->parkOutsideBounds = true;
}

ArrowInfo* ArrowsManager::GetArrow() {
    return &NextOfRing(Arrows, "arrow");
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
        CountInRun(engine(), "launches", "Arrow");
        co_await engine::WaitSeconds{kLaunchInterval};
    }
}

void ArrowsManager::ResetArrows() {
    ResetRing(Arrows);
    if (HitBursts* bursts = HitBursts::instance) bursts->ResetBursts();
}

}  // namespace game
