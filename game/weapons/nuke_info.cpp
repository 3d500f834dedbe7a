#include "game/weapons/nuke_info.h"

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/media/particle_effect.h"
#include "engine/physics/collider.h"
#include "game/flow/require.h"
#include "game/weapons/nuke_manager.h"

namespace game {
namespace {
const engine::Registration<NukeInfo, WeaponInfo> kRegistration("NukeInfo", [](auto& t) {
    t.Field("BlastParticleParent", &NukeInfo::BlastParticleParent);
    t.Field("BlastParticles", &NukeInfo::BlastParticles);
    t.Field("TrailParticles", &NukeInfo::TrailParticles);
    t.Field("KillerObj", &NukeInfo::KillerObj);
    t.Operation("ResetMe", &NukeInfo::ResetMe);
    t.Operation("NukeAttack", &NukeInfo::NukeAttackAt);
    t.Operation("OnOffBlastParticle", &NukeInfo::OnOffBlastParticle);
    t.Operation("OnOffTrailParticles", &NukeInfo::OnOffTrailParticles);
});

// The object of an effect list's first entry: the root the whole effect hangs from.
engine::Object* RootOf(const std::vector<engine::Ref<engine::ParticleEffect>>& effects) {
    if (effects.empty()) return nullptr;
    engine::ParticleEffect* first = effects.front().Get();
    return first ? &first->object() : nullptr;
}

void SetEmission(const std::vector<engine::Ref<engine::ParticleEffect>>& effects, bool value) {
    for (const auto& ref : effects)
        if (engine::ParticleEffect* effect = ref.Get()) effect->emissionEnabled = value;
}
}  // namespace

void NukeInfo::ResetMe() {
    ResetWeapon();
    attack = false;
    OnOffBlastParticle(false);
    OnOffTrailParticles(true);
    if (engine::Collider* killer = KillerObj.Get()) killer->object().SetActive(false);
}

void NukeInfo::NukeAttack(const glm::vec3& CollisionPoint) {
    // A structure contact on the way down, then the arrival: only the first one explodes.
    if (attack) return;
    attack = true;
    Require(NukeManager::instance, "NukeManager").NukeAttack(CollisionPoint, *this);
}

void NukeInfo::NukeAttackAt(engine::Object* at) {
    NukeAttack(at ? at->transform().position() : transform().position());
}

void NukeInfo::OnOffBlastParticle(bool value) {
    engine::Object* root = RootOf(BlastParticles);
    if (!root) return;
    engine::Transform& t = root->transform();
    if (value) {
        // Left behind where the nuke is, so the blast stays put whatever the nuke does next.
        t.localPosition = glm::vec3(0.0f);
        t.SetParent(nullptr, true);
    } else {
        engine::Object* parent = BlastParticleParent.Get();
        t.SetParent(parent ? &parent->transform() : &transform(), false);
        t.localPosition = glm::vec3(0.0f);
        t.SetLocalEulerAngles(kBlastRestAngles);
        t.localScale = glm::vec3(kBlastRestScale);
    }
    SetEmission(BlastParticles, value);
    // Switching the root off and on restarts the effect; the other way round ends it inactive.
    root->SetActive(!value);
    root->SetActive(value);
}

void NukeInfo::OnOffTrailParticles(bool value) {
    engine::Object* root = RootOf(TrailParticles);
    if (!root) return;
    engine::Transform& t = root->transform();
    if (value) {
        t.SetParent(&transform(), false);
        t.localPosition = kTrailPosition;
        t.SetLocalEulerAngles(kTrailAngles);
        t.localScale = glm::vec3(kTrailScale);
    } else {
        t.localPosition = glm::vec3(0.0f);
        t.SetParent(nullptr, true);
    }
    // The trail stays active, so the smoke already in the air dies out on its own.
    SetEmission(TrailParticles, value);
}

}  // namespace game
