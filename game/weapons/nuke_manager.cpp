#include "game/weapons/nuke_manager.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/media/line_renderer.h"
#include "engine/media/particle_effect.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/tween/tweens.h"
#include "game/analytics/run_summary.h"
#include "game/flow/game_manager.h"
#include "game/interface/sounds_manager.h"
#include "game/interface/vibration_bridge.h"
#include "game/levels/level_info.h"
#include "game/levels/level_manager.h"
#include "game/player/lauch_point.h"
#include "game/player/player_controller.h"
#include "game/weapons/nuke_info.h"

namespace game {
namespace {
const engine::Registration<NukeManager, WeaponManager> kRegistration("NukeManager", [](auto& t) {
    t.Field("NukePrefab", &NukeManager::NukePrefab);
    t.Operation("ResetNukes", &NukeManager::ResetNukes);
    t.Operation("BuyOrSelectNuke", &NukeManager::BuyOrSelectNuke);
    t.Operation("StopNukeAttackCor", &NukeManager::StopNukeAttackCor);
});

float NukeGroundHeight() {
    LevelManager* lm = LevelManager::instance;
    LevelInfo* level = lm ? lm->CurrentLevel.Get() : nullptr;
    if (!level) throw std::runtime_error("no current level to give the nuke its ground height");
    return level->NukeGroundHeight;
}

// The aim path the nuke drops onto; its last point is the aimed point.
engine::LineRenderer& AimPath(PlayerController& PC) {
    LauchPoint* lp = PC.LaunchPoint_.Get();
    engine::LineRenderer* line = lp ? lp->LR.Get() : nullptr;
    if (!line || line->positionCount() == 0) throw std::runtime_error("the nuke has no aim path to drop on");
    return *line;
}

void PlaceRoot(const std::vector<engine::Ref<engine::ParticleEffect>>& effects, const glm::vec3& at) {
    if (effects.empty()) return;
    if (engine::ParticleEffect* first = effects.front().Get()) first->transform().SetPosition(at);
}

glm::vec3 MoveTowards(const glm::vec3& from, const glm::vec3& to, float maxStep) {
    const glm::vec3 d = to - from;
    const float length = glm::length(d);
    if (length <= maxStep || length == 0.0f) return to;
    return from + d / length * maxStep;
}
}  // namespace

void NukeManager::createNukes() {
    CreateRing(Nukes, NukePrefab, kPoolSize, "NukePrefab");
    for (auto& nuke : Nukes) nuke->transform().localScale = glm::vec3(1.0f);
    // A drop reads the whole aim path, at most the launch point's prediction of points.
    path_.reserve(LauchPoint::kIterationLimit);
}

NukeInfo* NukeManager::GetNuke() {
    return &NextOfRing(Nukes, "nuke");
}

void NukeManager::ResetNukes() {
    ResetRing(Nukes);
}

void NukeManager::StopEveryCor() {
    WeaponManager::StopEveryCor();
    // A falling nuke vanishes without exploding; an explosion under way still pushes and ends.
    for (auto& ref : Nukes) {
        NukeInfo* nuke = ref.Get();
        if (!nuke) continue;
        if (nuke->object().activeSelf()) engine().tweens().PauseAll(nuke->object());
        nuke->object().SetActive(false);
    }
}

engine::Routine NukeManager::DelayLaunch(engine::Ref<PlayerController> PC) {
    co_await engine::WaitSeconds{0.0};
    // A launch asked for just before a scene reload finds its player gone: nothing to drop on.
    if (!PC) co_return;
    engine::LineRenderer& line = AimPath(*PC);
    // Read before a nuke is taken out, so a scene without a level leaves none hanging in the air.
    const float ground = NukeGroundHeight();
    line.SetEnabled(false);

    NukeInfo& nuke = *GetNuke();
    nuke.ResetMe();
    nuke.object().SetActive(true);
    nuke.object().SetParent(&object(), true);

    // High above the aimed point, nose down; it falls to the level's nuke ground under that point.
    line.WorldPoints(path_);
    const glm::vec3 aimed = path_.back();
    engine::Transform& t = nuke.transform();
    engine().tweens().PauseAll(nuke.object());
    t.SetPosition(aimed + glm::vec3(0.0f, kDropHeight, 0.0f));
    t.SetEulerAngles(glm::vec3(90.0f, 0.0f, 0.0f));
    const glm::vec3 target(aimed.x, ground, aimed.z);
    CountInRun(engine(), "launches", "Nuke");

    // Moved by hand each frame; it goes on down even after exploding on a structure.
    engine::Ref<NukeInfo> ref(&nuke);
    while (ref && glm::distance(ref->transform().position(), target) > kArrivalDistance) {
        engine::Transform& falling = ref->transform();
        falling.SetPosition(MoveTowards(falling.position(), target, kDropSpeed * engine().time().delta));
        co_await engine::WaitFrame{};
    }
    if (!ref) co_return;
    My_Vibration::Vibrate_It(kArrivalVibration);
    ref->NukeAttack(ref->transform().position());
    co_await engine::WaitFrame{};
}

void NukeManager::NukeAttack(const glm::vec3& CollisionPoint, NukeInfo& NI) {
    StopNukeAttackCor();
    NukeAttackCor = StartRoutine(DelayNukeAttack(CollisionPoint, engine::Ref<NukeInfo>(&NI)));
}

void NukeManager::StopNukeAttackCor() {
    StopRoutine(NukeAttackCor);
}

engine::Routine NukeManager::DelayNukeAttack(glm::vec3 CollisionPoint, engine::Ref<NukeInfo> NI) {
    if (!NI) co_return;
    NI->OnOffBlastParticle(true);
    NI->OnOffTrailParticles(false);
    PlaceRoot(NI->BlastParticles, CollisionPoint);
    PlaceRoot(NI->TrailParticles, CollisionPoint);
    if (GameManager* gm = GameManager::instance) gm->CameraShake();
    My_Vibration::Vibrate_It(kBlastVibration);
    if (engine::Collider* killer = NI->KillerObj.Get()) {
        killer->object().SetActive(true);
        killer->transform().localScale = glm::vec3(kKillerScale);
    }
    if (SoundsManager* sounds = SoundsManager::instance) sounds->PlayBlastSound(NI->AS.Get());
    co_await engine::WaitSeconds{kKillerTime};

    if (!NI) co_return;
    if (engine::Collider* killer = NI->KillerObj.Get()) killer->transform().localScale = glm::vec3(0.0f);
    PushLooseBodies(NI->transform().position());
    co_await engine::WaitSeconds{kHideAfterPush};

    if (NI) NI->object().SetActive(false);
    co_await engine::WaitFrame{};
}

void NukeManager::PushLooseBodies(const glm::vec3& centre) {
    pushed_.clear();
    engine().physics().OverlapSphere(inReach_, centre, kPushRadius);
    for (engine::Collider* collider : inReach_) {
        engine::RigidBody* body = collider->attachedBody();
        if (!body || body->isKinematic) continue;
        // Once per body: a body built of several colliders is not pushed several times as hard.
        if (std::find(pushed_.begin(), pushed_.end(), body) != pushed_.end()) continue;
        pushed_.push_back(body);
        // Centred on the body itself with a big upward modifier: each one is thrown straight up.
        body->AddExplosionForce(kPushStrength, body->transform().position(), kPushRadius, kPushUpward,
                                engine::ForceMode::Impulse);
    }
}

}  // namespace game
