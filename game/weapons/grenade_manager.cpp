#include "game/weapons/grenade_manager.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "game/analytics/run_summary.h"
#include "game/flow/update_manager.h"
#include "game/interface/sounds_manager.h"
#include "game/player/player_controller.h"
#include "game/weapons/grenade_info.h"
#include "game/weapons/shock_ring.h"

namespace game {
namespace {
const engine::Registration<GrenadeManager, WeaponManager> kRegistration("GrenadeManager", [](auto& t) {
    t.Field("GrenadePrefab", &GrenadeManager::GrenadePrefab);
    t.Field("GrenadeRange", &GrenadeManager::GrenadeRange);
    t.Operation("ResetGrenades", &GrenadeManager::ResetGrenades);
    t.Operation("BuyOrSelectArrow", &GrenadeManager::BuyOrSelectArrow);
});

constexpr const char* kGrenadeTag = "Grenade";
}  // namespace

void GrenadeManager::CreateGrenades() {
    CreateRing(Grenades, GrenadePrefab, kPoolSize, "GrenadePrefab");
    // One that leaves the level is never seen again: it waits out of the physics world until
    // it is handed out again.
    for (auto& item : Grenades)
        if (engine::RigidBody* body = item->rig.Get()) body->parkOutsideBounds = true;
}

GrenadeInfo* GrenadeManager::GetGrenade() {
    return &NextOfRing(Grenades, "grenade");
}

GrenadeInfo& GrenadeManager::Throw(PlayerController& PC, bool spread) {
    GrenadeInfo& grenade = *GetGrenade();
    engine::Object& o = grenade.object();
    o.SetActive(true);
    grenade.ResetMe();
    // Take the launch point's pose, then hang under the pool again with that pose.
    engine::Transform& t = o.transform();
    t.SetParent(&LaunchOrigin(PC), false);
    t.localPosition = glm::vec3(0.0f);
    t.localRotation = glm::quat(1, 0, 0, 0);
    t.SetParent(&transform(), true);
    if (spread) t.SetEulerAngles(GetRotation(t));
    if (engine::RigidBody* body = grenade.rig.Get()) {
        body->useGravity = true;
        body->isKinematic = false;
        body->SetVelocity(t.forward() * GrenadeRange);
    }
    grenade.Allow = true;
    if (UpdateManager* updates = UpdateManager::instance()) updates->RegisterArrowSlicedUpdate(&grenade);
    CountInRun(engine(), "launches", "Grenade");
    return grenade;
}

engine::Routine GrenadeManager::DelayLaunch(engine::Ref<PlayerController> PC) {
    co_await engine::WaitSeconds{0.0};
    // The first grenade of a stream flies exactly along the aim.
    bool spread = false;
    // The stream ends with its player's scene.
    while (PC) {
        engine::Ref<GrenadeInfo> thrown(&Throw(*PC, spread));
        spread = true;
        co_await engine::WaitSeconds{kLaunchInterval};
        // Lit only once its wait is over: the last grenade before a stop never bursts.
        if (GrenadeInfo* g = thrown.Get()) GrenadeDetonate(*g, kLightDelay);
    }
}

void GrenadeManager::GrenadeDetonate(GrenadeInfo& G, float time) {
    StopRoutine(G.DetonateCor);
    G.DetonateCor = StartRoutine(DelayGrenadeDetonate(engine::Ref<GrenadeInfo>(&G), time));
}

engine::Routine GrenadeManager::DelayGrenadeDetonate(engine::Ref<GrenadeInfo> G, float time) {
    co_await engine::WaitSeconds{time};
    // A grenade put back meanwhile (pool reset) stays put.
    if (!G || !G->object().activeSelf()) co_return;
    co_await engine::WaitSeconds{engine().random().Range(kFuseMin, kFuseMax)};
    if (!G) co_return;

    G->Allow = false;
    G->MakeMeDead();
    G->SetBlastScale(kBlastScale);
    co_await engine::WaitSeconds{kBlastPushDelay};
    if (!G) co_return;

    if (SoundsManager* sounds = SoundsManager::instance) sounds->PlayGrenadeSound(G->BlastAS.Get());
    // The ring looks for the ground just before the push's own query, so physics is brought up to
    // date at the same moment as without it.
    if (ShockRings* rings = ShockRings::instance) rings->Spawn(G->transform().position());
    PushLooseBodies(G->transform().position());
    co_await engine::WaitSeconds{kBlastLinger};
    if (!G) co_return;

    G->SetBlastScale(0.0f);
    G->object().SetActive(false);
}

void GrenadeManager::PushLooseBodies(const glm::vec3& centre) {
    pushed_.clear();
    engine().physics().OverlapSphere(inReach_, centre, kPushReach, engine::kAllLayers, true);
    for (engine::Collider* c : inReach_) {
        engine::RigidBody* body = c->attachedBody();
        if (!body || body->isKinematic) continue;
        if (c->object().CompareTag(kGrenadeTag) || body->object().CompareTag(kGrenadeTag)) continue;
        // A body with several colliders in reach is pushed once.
        if (std::find(pushed_.begin(), pushed_.end(), body) != pushed_.end()) continue;
        pushed_.push_back(body);
        // Centred on the body itself, so each one is thrown straight up at full strength.
        body->AddExplosionForce(kPushStrength, body->transform().position(), kPushRadius, kPushUpwards,
                                engine::ForceMode::Impulse);
    }
}

void GrenadeManager::ResetGrenades() {
    ResetRing(Grenades);
    if (ShockRings* rings = ShockRings::instance) rings->ResetRings();
}

}  // namespace game
