#pragma once
// Decides when a breakable piece of scenery (a building part or a ground piece) breaks: weapon
// contacts by their tag, a short random delay before each demolition, the break sound and dust,
// the drop of a standing piece once only water is below it, and in the level's extra time a
// demolition for every weapon and a coin for every piece. The fracture component beside it does
// the breaking.
//
// By weapon:            building piece                      ground piece
//   arrow (contact)     sticks; extra time: breaks in 1-5 s  the same
//   sword wave          breaks in 0-0.1 s                    extra time only: breaks in 1-5 s
//   nuke blast          breaks in 0-0.1 s                    breaks in 0-0.5 s, stuck arrows hidden
//   nuke body (contact) sets the nuke off                    the same
//   grenade blast       Demolish_ 0.25 s later (no sound, dust or coin)
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "engine/core/routine.h"
#include "game/weapons/grenade_demolishable.h"

namespace engine {
class AudioSource;
class Fracture;
class ParticleEffect;
class RigidBody;
}  // namespace engine

namespace game {

class ArrowInfo;
class CustomEnemyGenerator;

class DamageHandler : public engine::Component, public GrenadeDemolishable {
  public:
    // The fracture component on this object; empty without one and once this handler demolished it.
    engine::Ref<engine::Fracture> fracture;
    // A ground piece: no dust, the ground-break sound, broken only by the nuke outside extra time.
    bool Ground = false;
    // Never starts to fall by the water check.
    bool IggnoreGravity = false;
    // The base of a reinforcement generator: a sword or nuke that breaks it stops CEG at once.
    bool EnemyGenerator = false;
    engine::Ref<CustomEnemyGenerator> CEG;
    // Set before wake on a fragment given a handler of its own: no rigid body is looked up or added.
    bool IsaPart = false;

    void Wake() override;
    // The water probe.
    void Frame() override;
    void CollisionEnter(const engine::Collision& collision) override;
    void TriggerEnter(engine::Collider& other) override;

    // Releases the rigid body and breaks the piece through its fracture component. Only that: the
    // grenade's blast calls it directly, so its demolitions make no sound, dust or coin.
    void Demolish_() override;
    bool FracturePresent() const override { return fracture.Get() != nullptr; }

    // Read-only views for tools and tests.
    bool demolishedByHandler() const { return Hit_; }
    bool waterCheckEnded() const { return gethit; }
    int pendingDemolishes() const { return pending_; }
    const std::vector<engine::Ref<ArrowInfo>>& stuckArrows() const { return a; }
    engine::AudioSource* audioSource() const { return AS.Get(); }
    engine::ParticleEffect* breakParticle() const { return BreakParticle.Get(); }
    engine::RigidBody* body() const { return rig.Get(); }

  private:
    engine::Routine DelayDemolish(float time);
    void StartDelayDemolish(float minSeconds, float maxSeconds);
    // In extra time any weapon breaks the piece, 1 to 5 s later.
    void DemolishInExtraTimeIftheWeaponNormallyDonotDemolish();
    void StickArrow(ArrowInfo& arrow, const engine::Collision& collision);
    void PlayBreakEffects();

    std::vector<engine::Ref<ArrowInfo>> a;
    engine::Ref<engine::AudioSource> AS;
    engine::Ref<engine::ParticleEffect> BreakParticle;
    bool gethit = false;
    engine::Ref<engine::RigidBody> rig;
    bool Hit_ = false;
    uint32_t layermask = 0;
    int pending_ = 0;
};

}  // namespace game
