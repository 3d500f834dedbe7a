#pragma once
// One pooled grenade: flies as a physics body turned along its velocity by the batched update
// manager while `Allow` is set; when its detonation (run by GrenadeManager) comes, it hides, its
// blast effect is left playing where it burst and its blast volume grows for half a second.
#include <vector>

#include "engine/core/identity.h"
#include "engine/core/routine.h"
#include "game/weapons/weapon_info.h"

namespace engine {
class AudioSource;
class MeshRenderer;
class Object;
class ParticleEffect;
}  // namespace engine

namespace game {

class GrenadeDetonateTrigger;

class GrenadeInfo : public WeaponInfo {
  public:
    // In flight: each batched update turns the grenade along its velocity.
    bool Allow = false;
    // The visible parts, hidden at detonation and shown again at reset.
    std::vector<engine::Ref<engine::MeshRenderer>> meshes;
    // The pending detonation; the routine runs on the manager, not on this object.
    engine::RoutineHandle DetonateCor;
    // The blast volume, at scale 0 except during a detonation.
    engine::Ref<GrenadeDetonateTrigger> ExplosionGrenadeDetonateTrigger;
    engine::Ref<engine::AudioSource> BlastAS;
    // The blast effect; the first one's object is the effect's root.
    std::vector<engine::Ref<engine::ParticleEffect>> BlastParticles;
    // Where the blast effect rests between detonations.
    engine::Ref<engine::Object> BlastParticleParent;

    // Ready for a throw: kinematic and shown, pending detonation cancelled, blast volume shrunk,
    // blast effect parked and off, still, not in flight.
    void ResetMe();
    // The burst: still, kinematic, hidden, no collider, silent; the blast effect detached and
    // restarted where the grenade is. It stays active and in the batched updates.
    void MakeMeDead();
    // Points the grenade along its velocity while in flight.
    void MyUpdate();
    void BatchUpdate() override { MyUpdate(); }
    // true: the effect plays at the grenade and stays there; false: it goes back under its parent,
    // off and inactive.
    void OnOffBlastParticle(bool value);
    // The blast volume's local scale on every axis.
    void SetBlastScale(float scale);
};

}  // namespace game
