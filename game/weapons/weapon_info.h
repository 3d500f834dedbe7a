#pragma once
// Base of every pooled weapon object (and of the enemies' projectiles): the parts a launch resets,
// and the deferred activation that structures use on arrows stuck in them.
#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "engine/core/routine.h"
#include "game/flow/batch_update.h"

namespace engine {
class MeshRenderer;
class RigidBody;
class Collider;
class AudioSource;
}  // namespace engine

namespace game {

class WeaponInfo : public engine::Component, public IBatchUpdate {
  public:
    engine::Ref<engine::MeshRenderer> Mesh_;
    engine::Ref<engine::RigidBody> rig;
    engine::Ref<engine::Collider> col_;
    engine::Ref<engine::AudioSource> AS;
    // The pending deferred activation; the routine runs on the switch manager, not on this object.
    engine::RoutineHandle EnableDisableMesh_Cor;

    // Ready for a launch: renderer and collider on, gravity off, kinematic, pending activation
    // cancelled. Empty parts are skipped.
    void ResetWeapon();
    // Sets this object active (true) or inactive after `time` seconds of game time, replacing an
    // earlier request; does nothing without a game manager or its switch manager.
    void EnableDisableMesh(bool value, float time);
    // The per-frame step, made by the batched update manager; nothing by default.
    void BatchUpdate() override {}

  protected:
    // Points the object along its body's velocity (the flight of arrows and grenades). A still or
    // resting one keeps its heading.
    void TurnAlongVelocity();
};

}  // namespace game
