/*
 * Switches a pooled grenade between ready, flying and burst. ResetMe runs before each throw, and
 * the thrower turns physics and Allow on after it. MakeMeDead ends the flight and sets off the
 * blast effect, whose root leaves the grenade then and returns at the next reset.
 */
#include "game/weapons/grenade_info.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/media/audio_source.h"
#include "engine/media/particle_effect.h"
#include "engine/media/renderer.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/flow/update_manager.h"
#include "game/weapons/grenade_detonate_trigger.h"

namespace game {
namespace {
const engine::Registration<GrenadeInfo, WeaponInfo> kRegistration("GrenadeInfo", [](auto& t) {
    t.Field("Allow", &GrenadeInfo::Allow);
    t.Field("meshes", &GrenadeInfo::meshes);
    t.Field("ExplosionGrenadeDetonateTrigger", &GrenadeInfo::ExplosionGrenadeDetonateTrigger);
    t.Field("BlastAS", &GrenadeInfo::BlastAS);
    t.Field("BlastParticles", &GrenadeInfo::BlastParticles);
    t.Field("BlastParticleParent", &GrenadeInfo::BlastParticleParent);
    t.Operation("ResetMe", &GrenadeInfo::ResetMe);
    t.Operation("MakeMeDead", &GrenadeInfo::MakeMeDead);
});

// Switches whole objects, not just renderers, so the grenade's own object must not be in the list:
// the burst would deactivate it.
void ShowMeshes(const std::vector<engine::Ref<engine::MeshRenderer>>& meshes, bool show) {
    for (const auto& mesh : meshes)
        if (engine::MeshRenderer* m = mesh.Get()) m->object().SetActive(show);
}
}  // namespace

void GrenadeInfo::ResetMe() {
    if (auto* body = rig.Get()) {
        body->isKinematic = true;
        body->useGravity = false;
    }
    if (auto* mesh = Mesh_.Get()) mesh->SetEnabled(true);
    ResetWeapon();
    StopRoutine(DetonateCor);
    SetBlastScale(0.0f);
    OnOffBlastParticle(false);
    ShowMeshes(meshes, true);
    if (auto* body = rig.Get()) body->SetVelocity(glm::vec3(0.0f));
    Allow = false;
}

void GrenadeInfo::MakeMeDead() {
    if (auto* body = rig.Get()) {
        body->SetVelocity(glm::vec3(0.0f));
        body->isKinematic = true;
        body->useGravity = false;
    }
    if (auto* mesh = Mesh_.Get()) mesh->SetEnabled(false);
    if (auto* collider = col_.Get()) collider->SetEnabled(false);
    // The manager hands this source to the blast sound only after MakeMeDead, so stopping it here
    // cannot cut that sound short.
    if (auto* blast = BlastAS.Get()) blast->Stop();
    if (UpdateManager* updates = UpdateManager::instance()) updates->RegisterArrowSlicedUpdate(this);
    OnOffBlastParticle(true);
    ShowMeshes(meshes, false);
    Allow = false;
}

void GrenadeInfo::MyUpdate() {
    if (Allow) TurnAlongVelocity();
}

// MakeMeDead leaves the scale alone; the manager raises it right after that call and sets it back
// to 0 before deactivating the grenade.
void GrenadeInfo::SetBlastScale(float scale) {
    if (GrenadeDetonateTrigger* blast = ExplosionGrenadeDetonateTrigger.Get())
        blast->transform().localScale = glm::vec3(scale);
}

void GrenadeInfo::OnOffBlastParticle(bool value) {
    if (BlastParticles.empty()) return;
    engine::ParticleEffect* first = BlastParticles.front().Get();
    // Without a first effect there is no root to move, so the later effects are left as they are
    // too.
    if (!first) return;
    engine::Object& root = first->object();
    engine::Transform& t = root.transform();
    if (value) {
        // Detached with the grenade's pose, so the burst stays where it happened. It stays among
        // the objects that outlive scene loads, as the pool does.
        t.localPosition = glm::vec3(0.0f);
        // The local position is cleared before this, while it is still relative to the parent;
        // after detaching, zero would mean the world origin.
        root.SetParent(nullptr, true);
    } else {
        // Detaching turned the local pose into a world pose, so it is cleared below; otherwise a
        // burst at (3, 0, 8) would leave the effect that far off its parent.
        if (engine::Object* parent = BlastParticleParent.Get()) root.SetParent(parent, false);
        t.localPosition = glm::vec3(0.0f);
        t.localRotation = glm::quat(1, 0, 0, 0);
        t.localScale = glm::vec3(1.0f);
    }
    for (const auto& effect : BlastParticles)
        if (engine::ParticleEffect* e = effect.Get()) e->emissionEnabled = value;
    // A fresh activation restarts the effect; the parked one ends inactive.
    root.SetActive(!value);
    root.SetActive(value);
}

}  // namespace game
