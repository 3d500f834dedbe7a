/*
 * Runs an enemy's life from set-up to ragdoll and back. MyStart stores the capsule settings,
 * collects the ragdoll bodies and prepares the blood effect; MyUpdate then walks and steers the
 * enemy and lets it fall when no ground is near. EnemyDeath hands the figure over to physics, and
 * ResetMe takes it back using what MyStart stored, so set-up must come first. The dead flag stops
 * both stepping and repeated deaths, and the mover reference is empty between death and revival.
 */
#include "game/enemies/enemy_controller.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/media/animator.h"
#include "engine/media/audio_source.h"
#include "engine/media/particle_effect.h"
#include "engine/media/skinned_mesh_renderer.h"
#include "engine/physics/capsule_mover.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/ragdoll.h"
#include "engine/physics/rigid_body.h"
#include "engine/tween/tweens.h"
#include "game/analytics/run_summary.h"
#include "game/enemies/enemy_animator_controller.h"
#include "game/enemies/enemy_damage.h"
#include "game/flow/game_manager.h"
#include "game/flow/update_manager.h"
#include "game/interface/sounds_manager.h"
#include "game/levels/enemy_manager.h"
#include "game/levels/level_info.h"
#include "game/levels/level_manager.h"
#include "game/player/game_over_trigger.h"

namespace game {

namespace {

const engine::Registration<EnemyController> kReg("EnemyController", [](auto& t) {
    t.Field("MyType", &EnemyController::MyType);
    t.Field("Skin", &EnemyController::Skin);
    t.Field("CC", &EnemyController::CC);
    t.Field("dead", &EnemyController::dead);
    t.Field("dontmove", &EnemyController::dontmove);
    t.Field("GroundLayer", &EnemyController::GroundLayer);
    t.Field("gravity", &EnemyController::gravity);
    t.Field("gravityapplySpeed", &EnemyController::gravityapplySpeed);
    t.Field("enemyspeed", &EnemyController::enemyspeed);
    t.Field("rigidID", &EnemyController::rigidID);
    t.Field("BloodParticlePrefab", &EnemyController::BloodParticlePrefab);
    t.Field("RayCastTransform", &EnemyController::RayCastTransform);
    t.Field("EAC", &EnemyController::EAC);
    t.Field("MoveDirection", &EnemyController::MoveDirection);
    t.Field("AS", &EnemyController::AS);
    t.Field("IGiveCoin", &EnemyController::IGiveCoin);
    t.Field("RagdollMass", &EnemyController::RagdollMass);
    t.Operation("ReachDistination", &EnemyController::ReachDistination);
    t.Operation("ReachDestinationDelay", &EnemyController::ReachDestinationDelay);
    t.Operation("ResetMe", &EnemyController::ResetMe);
});

// Giants struck with both the arrow and the ignore flag die at this hit.
constexpr int kGiantArrowHitsToDie = 7;
constexpr float kRagdollPush = 5000.0f;
constexpr float kGroundProbeLength = 0.005f;
constexpr float kProbeLift = 0.5f;
constexpr float kProbeSlack = 0.5f;
constexpr float kArrivalDistance = 1.0f;
constexpr float kHideSeconds = 10.0f;
// How near the arrival volume an enemy may walk while the main menu is shown.
constexpr float kMenuArrivalMargin = 30.0f;

bool Wanders(const EnemyType& type) {
    return type.IsEnemyUnarmored() || type.IsEnemyGaintUnarmored();
}

}  // namespace

engine::ParticleEffect* EnemyController::blood() const {
    return Blood.Get();
}

// The order matters: ApplyScript walks the body list that GetAllCharacterJoint fills. The skin's
// material is remembered here because death may replace it and ResetMe puts it back.
void EnemyController::MyStart() {
    ApplyGravity = true;
    AddCharacterController();
    GetAllCharacterJoint();
    ApplyScript();
    BeginAttack(false);
    if (Skin) originalmaterial = Skin->material;

    if (engine::ParticleEffect* prefab = BloodParticlePrefab.Get()) {
        engine::Object& copy = engine().Instantiate(prefab->object(), glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
        Blood.Reset(copy.GetComponent<engine::ParticleEffect>());
        copy.SetActive(false);
        copy.SetParent(&object(), true);
        // Set after parenting, so these values are relative to the enemy and the effect sits at
        // its origin.
        copy.transform().localPosition = glm::vec3(0.0f);
        copy.transform().SetLocalEulerAngles(glm::vec3(0.0f));
        copy.transform().localScale = glm::vec3(20.0f);
    }
}

// The first call only copies the settings of the authored mover, which stays in use. Later calls,
// made by ResetMe, build a new mover from that copy to replace the one that death destroyed.
void EnemyController::AddCharacterController() {
    if (!firstime) {
        if (!CC) throw std::runtime_error("enemy has no capsule mover (CC)");
        // A hidden child keeps the settings, since death destroys the mover itself.
        engine::Object& holder = engine().CreateObject("CapsuleSettings", &object());
        holder.SetActive(false);
        holder.transform().localPosition = glm::vec3(0.0f);
        holder.transform().SetLocalEulerAngles(glm::vec3(0.0f));
        tempCC.Reset(&holder.AddComponent<engine::CapsuleMover>());
        tempCC->CopySettings(*CC);
        firstime = true;
        return;
    }
    if (!tempCC) throw std::runtime_error("enemy lost its stored capsule settings");
    auto& mover = object().AddComponent<engine::CapsuleMover>();
    mover.CopySettings(*tempCC);
    CC.Reset(&mover);
}

void EnemyController::GetAllCharacterJoint() {
    rigidID.clear();
    if (EAC) {
        // Counted first, so the enemy's own list is sized once.
        size_t count = 0;
        EAC->object().ForEachInChildren<engine::RigidBody>([&](engine::RigidBody&) { ++count; });
        rigidID.reserve(count);
        EAC->object().ForEachInChildren<engine::RigidBody>([&](engine::RigidBody& body) {
            body.mass = RagdollMass;
            rigidID.emplace_back(&body);
        });
    }
    OnOffRigibodies(false);
}

// True releases the bodies to physics, false freezes them for a living enemy. The kinematic flag
// is therefore the opposite of the argument, both on the Ragdoll component and on each body.
void EnemyController::OnOffRigibodies(bool value) {
    if (EAC) {
        if (auto* ragdoll = EAC->object().GetComponent<engine::Ragdoll>()) ragdoll->SetKinematic(!value);
    }
    const glm::vec3 right = transform().right();
    const glm::vec3 back = -transform().forward();
    for (auto& ref : rigidID) {
        engine::RigidBody* body = ref.Get();
        if (!body) continue;
        body->useGravity = value;
        body->isKinematic = !value;
        if (value) {
            // A kinematic body ignores forces, so the flag is cleared first. The two pushes are at
            // right angles and add up to about 7071, toward the enemy's back and right, whichever
            // way the single body points.
            body->AddForce(right * kRagdollPush, engine::ForceMode::Force);
            body->AddForce(back * kRagdollPush, engine::ForceMode::Force);
        }
    }
}

// Lets a hit on a single ragdoll body find its enemy. It belongs to the first set-up alone: the
// components stay on the bodies through death and revival, and a second run would add another to
// each.
void EnemyController::ApplyScript() {
    for (auto& ref : rigidID) {
        engine::RigidBody* body = ref.Get();
        if (!body) continue;
        auto& damage = body->object().AddComponent<EnemyDamage>();
        damage.EC.Reset(this);
    }
}

void EnemyController::BeginAttack(bool) {
    if (MyType.IsEnemyUnarmored()) enemyspeed = engine().random().Range(4.0f, 7.0f);
    // Comes second so that a coin giver gets the 14 to 20 range even when it is unarmored and has
    // just drawn 4 to 7.
    if (IGiveCoin) enemyspeed = engine().random().Range(14.0f, 20.0f);
}

void EnemyController::MyUpdate() {
    if (!object().activeInHierarchy() || dead) return;
    GameManager* gm = GameManager::instance;
    // In other game states the whole step is skipped, falling included.
    if (!gm || !(gm->IsMainMenuState() || gm->IsGamePlayState())) return;
    // The main menu only shows the level: enemies walk, but none arrives, attacks or reaches the
    // arrival volume there, so that play starts with every enemy alive and coming, however long
    // the title was shown.
    const bool menu = gm->IsMainMenuState();

    const float dt = engine().time().delta;
    engine::Transform& t = transform();
    if (!dontmove) {
        // The enemy manager decides when there is one; without it, the wandering types are the
        // ones that ignore the marker. A hiding enemy steers to its marker in either case.
        const bool usesMarker =
            EnemyManager::instance ? !EnemyManager::instance->IDontUseMoveDirection(*this) : !Wanders(MyType);
        const bool steers = (usesMarker || MyType.Hide) && MoveDirection;
        const glm::vec3 step = t.forward() * dt * enemyspeed;
        // Decided before moving, so a held enemy never takes the step that would bring it too
        // near. Testing steers first also guarantees that MarkerDistance has a marker to read.
        const bool hold = menu && ((steers && MarkerDistance() <= kArrivalDistance) ||
                                   NearsArrivalVolume(t.position(), t.position() + step));
        SetMenuHold(hold);
        if (CC && !hold) CC->Move(step);
        if (steers) {
            const glm::vec3 marker = MoveDirection->transform().position();
            const glm::vec3 here = t.position();
            // The marker is taken at the enemy's own height, so that LookAt turns the figure
            // without tilting it. Right on the marker no direction is left, hence the length
            // check.
            const glm::vec3 level(marker.x, here.y, marker.z);
            if (glm::length(level - here) > 1e-5f) t.LookAt(level);
            if (!menu && MarkerDistance() <= kArrivalDistance) {
                if (MyType.Hide) {
                    // Clearing Hide and setting dontmove makes this branch run once. The enemy
                    // then stays put for 10 seconds until the delayed call to ReachDistination.
                    MyType.Hide = false;
                    dontmove = true;
                    if (EAC) EAC->PlayHideAnimation();
                    ReachDestinationDelay(kHideSeconds);
                } else {
                    // Repeats at each step while the enemy is within 1 unit, so an override that
                    // should act once must set dontmove or keep a flag of its own.
                    ReachDistination();
                }
            }
        }
    }

    // Own gravity: a short probe below the feet; the fall speed is kept between falls.
    if (ApplyGravity && RayCastTransform) {
        const engine::Transform& probe = RayCastTransform->transform();
        // Rays that start or end right at a surface miss it, so cast a longer ray from a little
        // above the probe and keep only ground within the probe's reach below it.
        const glm::vec3 down = -probe.up();
        const auto ray = engine().physics().Raycast(probe.position() - down * kProbeLift, down,
                                                    kProbeLift + kProbeSlack, GroundLayer);
        // The ray starts 0.5 above the probe, so ground 0.003 below it is met at 0.503 and counts,
        // while ground 0.02 below is met at 0.52 and the enemy falls.
        const bool hit = ray && ray->distance <= kProbeLift + kGroundProbeLength;
        if (!hit) {
            // With the default gravity and a step of 0.02 s, each falling step adds about 0.196 to
            // the downward speed, before the move that uses it.
            Velocity.y -= gravity * gravityapplySpeed * dt;
            if (CC) CC->Move(Velocity * dt);
        }
    }
}

// Height is left out: a marker at (3, 5, 4) seen from the origin is 5 away.
float EnemyController::MarkerDistance() const {
    const glm::vec3 marker = MoveDirection->transform().position();
    const glm::vec3 here = transform().position();
    return glm::length(glm::vec3(here.x, marker.y, here.z) - marker);
}

bool EnemyController::NearsArrivalVolume(const glm::vec3& from, const glm::vec3& to) const {
    for (const GameOverTrigger* volume : engine().Each<GameOverTrigger>()) {
        if (!volume->object().activeInHierarchy()) continue;
        const float after = volume->DistanceTo(to);
        // Both conditions are needed. A step from 30.1 to 29.9 is refused, but one from 28 to 29
        // is allowed, so an enemy already inside the margin can still walk out.
        if (after < kMenuArrivalMargin && after < volume->DistanceTo(from)) return true;
    }
    return false;
}

void EnemyController::SetMenuHold(bool hold) {
    // Acting only on a change protects heldPhase: saving again while held would store the idle
    // phase and lose the walk to return to.
    if (hold == menuHold) return;
    menuHold = hold;
    engine::Animator* animator = EAC ? EAC->animator.Get() : nullptr;
    if (!animator) return;
    // Standing still shows idle; walking on shows the phase it had.
    if (hold) {
        heldPhase = animator->GetInteger(EnemyAnimatorController::kPhase);
        EAC->PlayIdleAnimation();
    } else {
        animator->SetInteger(EnemyAnimatorController::kPhase, heldPhase);
    }
}

engine::Routine EnemyController::ReachDestinationAfter(float time) {
    co_await engine::WaitSeconds{time};
    ReachDistination();
}

void EnemyController::ReachDestinationDelay(float time) {
    StopRoutine(ReachDestinationCor);
    ReachDestinationCor = StartRoutine(ReachDestinationAfter(time));
}

void EnemyController::EnemyDeath(bool /*headShot*/, bool gettingHitByArrow, bool iggnore) {
    if (dead) return;
    if (MyType.IsEnemyGaintUnarmored() && gettingHitByArrow && iggnore) {
        // For giants struck with both flags, hits one to six end here and the seventh goes on to
        // the death. Hits without both flags kill at once.
        if (++giantArrowHits < kGiantArrowHitsToDie) return;
    }
    IGiveCoin = false;
    // Set before the level and the managers are told, so a call that comes back here from them
    // returns at the top.
    dead = true;
    object().tag = "Un";
    object().name = "DeadEnemy";

    if (LevelManager::instance) {
        if (LevelInfo* level = LevelManager::instance->CurrentLevel.Get()) {
            CountInRun(engine(), "killed", EnemyType::Name(MyType.enemyType));
            level->AddKillCount(1);
            level->AddCurrentActiveEnemy(-1);
            // Comes after both counters, so the alert sees this death already counted.
            level->AlertEnemy();
        }
    }
    if (EAC) {
        if (engine::Animator* animator = EAC->animator.Get()) {
            animator->speed = 1.0f;
            animator->SetEnabled(false);
        }
    }
    if (UpdateManager* updates = UpdateManager::instance()) updates->DeregisterSlicedUpdate(this);
    if (CC) {
        engine().Destroy(*CC);
        // An empty reference makes later steps skip the mover; its settings live on in tempCC.
        CC.Reset();
    }
    // Follows the disabling of the animator, so that animation does not fight the physics over the
    // same figure.
    OnOffRigibodies(true);

    // The body lies for 3 s, then is hidden. The scale tween only times this, so it keeps the
    // current scale (a scaled figure must not shrink).
    engine::Tweens& tweens = engine().tweens();
    // Must come before the new tween is started, or it would pause the timer that hides the body.
    tweens.PauseAll(object());
    // A reference instead of a raw pointer, because the object may be destroyed before the 3
    // seconds are over.
    engine::Ref<engine::Object> self(&object());
    tweens.ScaleTo(object(), transform().localScale, 1.0f)
        .SetEase(engine::Ease::Linear)
        .SetDelay(2.0f)
        .OnComplete([self] {
            if (engine::Object* o = self.Get()) o->SetActive(false);
        });

    if (SoundsManager::instance) SoundsManager::instance->PlayPeopleDeathSound(AS.Get());
    if (EnemyManager* manager = EnemyManager::instance) {
        if (Skin && manager->DeadEnemyMaterial) Skin->material = manager->DeadEnemyMaterial;
        manager->EnemyDeath(*this);
    }
    if (engine::ParticleEffect* effect = Blood.Get()) {
        engine::Object* flow = GameManager::instance ? &GameManager::instance->object() : nullptr;
        // Moved off the enemy, since a child would disappear with the body when that is hidden.
        effect->object().SetParent(flow, true);
        effect->object().SetActive(true);
    }
}

void EnemyController::ResetMe() {
    // Before MyStart there are no stored settings to rebuild the mover from, so nothing is
    // revived.
    if (!firstime) return;
    dead = false;
    dontmove = false;
    // Cleared directly, because SetMenuHold would write the saved phase back to the animator.
    menuHold = false;
    ApplyGravity = true;
    // A revived body must not be hidden by the timer of its death.
    engine().tweens().PauseAll(object());
    AddCharacterController();
    if (EAC) {
        if (engine::Animator* animator = EAC->animator.Get()) animator->SetEnabled(true);
        EAC->ResetAnimator();
    }
    // The body list from set-up is still valid, so the bodies are only frozen again, not collected
    // anew.
    OnOffRigibodies(false);
    if (Skin) Skin->material = originalmaterial;
    object().name = "Reborn";
    object().tag = "Enemy";
}

}  // namespace game
