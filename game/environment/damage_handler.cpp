#include "game/environment/damage_handler.h"

#include <limits>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/fracture/fracture.h"
#include "engine/media/audio_source.h"
#include "engine/media/particle_effect.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "game/analytics/run_summary.h"
#include "game/flow/game_manager.h"
#include "game/flow/require.h"
#include "game/interface/sounds_manager.h"
#include "game/levels/custom_enemy_generator.h"
#include "game/levels/level_info.h"
#include "game/levels/level_manager.h"
#include "game/weapons/arrow_info.h"
#include "game/weapons/nuke_info.h"

namespace game {
namespace {
const engine::Registration<DamageHandler> kRegistration("DamageHandler", [](auto& t) {
    t.Field("Ground", &DamageHandler::Ground);
    t.Field("IggnoreGravity", &DamageHandler::IggnoreGravity);
    t.Field("EnemyGenerator", &DamageHandler::EnemyGenerator);
    t.Field("CEG", &DamageHandler::CEG);
    t.Field("IsaPart", &DamageHandler::IsaPart);
    t.Operation("Demolish_", &DamageHandler::Demolish_);
});

// Delays before a demolition, in seconds.
constexpr float kBuildingDelayMax = 0.1f;
constexpr float kGroundNukeDelayMax = 0.5f;
constexpr float kExtraTimeDelayMin = 1.0f;
constexpr float kExtraTimeDelayMax = 5.0f;
// A stuck arrow stays visible this long.
constexpr float kStuckArrowSeconds = 1.0f;

LevelInfo& CurrentLevel() {
    LevelManager& levels = Require(LevelManager::instance, "LevelManager");
    return Require(levels.CurrentLevel.Get(), "current level");
}

SoundsManager& Sounds() {
    return Require(SoundsManager::instance, "SoundsManager");
}

// The weapon component on the collider's object, or on its body's object.
template <class T>
T* WeaponOf(const engine::Collider& collider) {
    if (T* t = collider.object().GetComponent<T>()) return t;
    const engine::RigidBody* body = collider.attachedBody();
    return body ? body->object().GetComponent<T>() : nullptr;
}

// One list for every handler, kept between demolitions (only the count is read); its room is
// taken when the first handler wakes, for as many pieces as a cut is asked for at most.
std::vector<engine::Object*>& DemolitionFragments() {
    thread_local std::vector<engine::Object*> fragments;
    return fragments;
}

// Arrows that stick in a piece at the height of a fight: their list is made before it.
constexpr size_t kStuckArrowsAhead = 4;
}  // namespace

void DamageHandler::Wake() {
    fracture = GetComponent<engine::Fracture>();
    a.reserve(kStuckArrowsAhead);
    DemolitionFragments().reserve(engine::Fracture::kMaxFragments);

    // The sound object sits under the level manager, so a break sound outlives the piece.
    engine::Object& levelManager = Require(LevelManager::instance, "LevelManager").object();
    engine::Object& sound = engine().CreateObject(object().name + " break sound", &levelManager);
    auto& source = sound.AddComponent<engine::AudioSource>();
    source.playOnWake = false;
    AS = &source;

    if (!Ground) {
        GameManager& game = Require(GameManager::instance, "GameManager");
        if (engine::Object* dustTemplate = game.BreakParticlePrefab.Get()) {
            engine::Object& dust =
                engine().Instantiate(*dustTemplate, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
            BreakParticle = dust.GetComponent<engine::ParticleEffect>();
            dust.SetActive(false);
            dust.SetParent(&object());
        }
    }

    if (!IsaPart) {
        engine::RigidBody* body = GetComponent<engine::RigidBody>();
        if (!body) {
            body = &object().AddComponent<engine::RigidBody>();
            body->collisionDetection = engine::CollisionDetection::ContinuousSpeculative;
            body->useGravity = false;
            body->isKinematic = true;
        }
        rig = body;
    }

    layermask = engine::kAllLayers;
    if (const int indicator = engine().layers().NameToLayer("Indicator"); indicator >= 0)
        layermask &= ~(1u << indicator);
}

void DamageHandler::Frame() {
    engine::RigidBody* body = rig.Get();
    if (IggnoreGravity || gethit || !body || Ground) return;
    if (body->useGravity && !body->isKinematic) return;
    // Water surfaces are trigger volumes, so the probe sees triggers too.
    const auto hit = engine().physics().Raycast(transform().position(), glm::vec3(0.0f, -1.0f, 0.0f),
                                                std::numeric_limits<float>::infinity(), layermask, true);
    if (hit && hit->collider->object().CompareTag("Water")) {
        body->useGravity = true;
        body->isKinematic = false;
    }
}

void DamageHandler::CollisionEnter(const engine::Collision& collision) {
    const engine::Collider* other = collision.collider;
    if (!other) return;
    if (other->object().CompareTag("Arrow")) {
        if (ArrowInfo* arrow = WeaponOf<ArrowInfo>(*other)) StickArrow(*arrow, collision);
        return;
    }
    // A falling nuke goes off where it first touches the piece.
    if (other->object().CompareTag("Nuke"))
        if (NukeInfo* nuke = WeaponOf<NukeInfo>(*other))
            nuke->NukeAttack(collision.contacts.empty() ? nuke->transform().position()
                                                        : collision.contacts.front().point);
}

void DamageHandler::StickArrow(ArrowInfo& arrow, const engine::Collision& collision) {
    arrow.MakeMeDead();
    if (!collision.contacts.empty()) arrow.transform().SetPosition(collision.contacts.front().point);
    if (arrow.object().activeInHierarchy()) arrow.EnableDisableMesh(false, kStuckArrowSeconds);
    a.emplace_back(&arrow);
    Sounds().PlayHitWithArrowSound(arrow.AS.Get());
    DemolishInExtraTimeIftheWeaponNormallyDonotDemolish();
}

void DamageHandler::TriggerEnter(engine::Collider& other) {
    if (!fracture.Get()) return;
    const engine::Object& entering = other.object();
    const bool nuke = entering.CompareTag("Nuke");
    if (!nuke && !entering.CompareTag("Sword")) return;
    if (Ground) {
        if (!nuke) {
            DemolishInExtraTimeIftheWeaponNormallyDonotDemolish();
            return;
        }
        StartDelayDemolish(0.0f, kGroundNukeDelayMax);
        for (const engine::Ref<ArrowInfo>& stuck : a)
            if (ArrowInfo* arrow = stuck.Get(); arrow && arrow->object().activeInHierarchy())
                arrow->EnableDisableMesh(false, 0.0f);
        a.clear();
        return;
    }
    StartDelayDemolish(0.0f, kBuildingDelayMax);
    // The generator is told now, before its base actually breaks.
    if (EnemyGenerator)
        if (CustomEnemyGenerator* generator = CEG.Get()) generator->BaseDestoryedKillEverything();
}

void DamageHandler::DemolishInExtraTimeIftheWeaponNormallyDonotDemolish() {
    if (CurrentLevel().ExtraTime) StartDelayDemolish(kExtraTimeDelayMin, kExtraTimeDelayMax);
}

void DamageHandler::StartDelayDemolish(float minSeconds, float maxSeconds) {
    StartRoutine(DelayDemolish(engine().random().Range(minSeconds, maxSeconds)));
}

engine::Routine DamageHandler::DelayDemolish(float time) {
    // Counted while pending; the count also drops when the routine ends with its object.
    struct Pending {
        int& count;
        explicit Pending(int& c) : count(c) { ++count; }
        ~Pending() { --count; }
    } pending(pending_);
    co_await engine::WaitSeconds{time};
    // An earlier delayed demolish got there first.
    if (!fracture.Get()) co_return;
    if (!Hit_) {
        Hit_ = true;
        Demolish_();
        fracture.Reset();
        PlayBreakEffects();
        LevelInfo& level = CurrentLevel();
        if (level.ExtraTime) {
            level.AddEnemyCoinCount(1, &transform());
            CountInRun(engine(), "demolitionCoins");
        }
    }
    gethit = true;
}

void DamageHandler::PlayBreakEffects() {
    SoundsManager& sounds = Sounds();
    if (Ground) {
        sounds.PlayGroundBreakSound(AS.Get());
        return;
    }
    sounds.PlayBuildingBreakSound(AS.Get());
    engine::ParticleEffect* dust = BreakParticle.Get();
    if (!dust) return;
    // Detached, the dust plays on where the piece stood after the piece is gone.
    engine::Object& o = dust->object();
    o.SetActive(false);
    o.SetParent(nullptr);
    o.transform().SetPosition(transform().position());
    o.SetActive(true);
    dust->Play();
}

void DamageHandler::Demolish_() {
    if (engine::RigidBody* body = rig.Get()) {
        body->useGravity = true;
        body->isKinematic = false;
        body->collisionDetection = engine::CollisionDetection::Continuous;
    }
    engine::Fracture* f = fracture.Get();
    if (!f) return;
    const size_t made = f->Demolish(DemolitionFragments());
    if (made == 0) return;
    CountInRun(engine(), "structuresDemolished");
    CountInRun(engine(), "fragments", static_cast<int64_t>(made));
}

}  // namespace game
