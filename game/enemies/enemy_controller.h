#pragma once
// Base of every enemy: walks with a capsule mover, steers to its destination marker, applies its
// own gravity and falls as a ragdoll when it dies. Stepped by UpdateManager, not by frame calls.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "engine/core/routine.h"
#include "game/flow/batch_update.h"
#include "game/levels/enemy_type.h"

namespace engine {
class AudioSource;
class CapsuleMover;
class Material;
class Object;
class ParticleEffect;
class RigidBody;
class SkinnedMeshRenderer;
}  // namespace engine

namespace game {

class EnemyAnimatorController;

class EnemyController : public engine::Component, public IBatchUpdate {
  public:
    EnemyController() = default;
    EnemyController(const EnemyController&) = default;

    EnemyType MyType;
    engine::Ref<engine::SkinnedMeshRenderer> Skin;
    engine::Ref<engine::CapsuleMover> CC;
    bool dead = false;
    bool dontmove = false;
    uint32_t GroundLayer = 0;
    float gravity = 9.81f;
    float gravityapplySpeed = 1.0f;
    float enemyspeed = 1.0f;
    // The ragdoll bodies, collected at the first frame.
    std::vector<engine::Ref<engine::RigidBody>> rigidID;
    engine::Ref<engine::ParticleEffect> BloodParticlePrefab;  // on a template
    engine::Ref<engine::Object> RayCastTransform;             // ground-probe point
    engine::Ref<EnemyAnimatorController> EAC;
    engine::Ref<engine::Object> MoveDirection;  // destination marker
    engine::Ref<engine::AudioSource> AS;
    bool IGiveCoin = false;
    // The mass every ragdoll body gets at the first frame; a template may author a heavier figure
    // so that death pushes and blasts toss it rather than fling it out of sight.
    float RagdollMass = 2.0f;

    // First-frame set-up; called by the first frame of each derived component.
    void MyStart();
    // The per-frame step: walk, steer, arrive, fall. In the main menu an enemy stands at its
    // marker without arriving, and walks no nearer the arrival volume than a safe distance.
    void MyUpdate();
    void BatchUpdate() override { MyUpdate(); }
    // What the enemy does at its marker; nothing for the base.
    virtual void ReachDistination() {}
    // Calls ReachDistination after `time` seconds, replacing a pending call.
    void ReachDestinationDelay(float time);
    // The one way to kill an enemy; a second call does nothing.
    void EnemyDeath(bool headShot, bool gettingHitByArrow, bool iggnore);
    // Revives an enemy that has run its first frame (does not register it for updates again).
    void ResetMe();

    // Read-only views of private state, for the level runtime, tools and tests.
    const glm::vec3& velocity() const { return Velocity; }
    bool applyGravity() const { return ApplyGravity; }
    engine::ParticleEffect* blood() const;
    bool capsuleSettingsCopied() const { return firstime; }
    const std::shared_ptr<engine::Material>& originalMaterial() const { return originalmaterial; }
    // Standing still in the main menu, at its marker or short of the arrival volume.
    bool heldInMenu() const { return menuHold; }

  protected:
    // Steps of the first frame, the death and the revival.
    void AddCharacterController();
    void GetAllCharacterJoint();
    void OnOffRigibodies(bool value);
    void ApplyScript();
    void BeginAttack(bool stealth);

  private:
    glm::vec3 Velocity{0.0f};
    bool ApplyGravity = true;
    std::shared_ptr<engine::Material> originalmaterial;
    engine::Ref<engine::ParticleEffect> Blood;
    engine::Ref<engine::CapsuleMover> tempCC;
    bool firstime = false;
    engine::RoutineHandle ReachDestinationCor;
    // Arrow hits that giants absorb when struck with both arrow and ignore flags.
    int giantArrowHits = 0;

    // Set while the main menu holds the enemy; the animator phase it had then.
    bool menuHold = false;
    int heldPhase = 0;

    engine::Routine ReachDestinationAfter(float time);
    // Horizontal distance to the destination marker (which must be set).
    float MarkerDistance() const;
    // Whether stepping from `from` to `to` comes nearer an arrival volume and ends too near it.
    bool NearsArrivalVolume(const glm::vec3& from, const glm::vec3& to) const;
    void SetMenuHold(bool hold);
};

}  // namespace game
