/*
 * Shows a puff of particles at each strike from a fixed ring of effects. Wake builds the copies
 * inactive; Spawn takes the first inactive one from cursor_ on, poses, colours and starts it;
 * Frame deactivates those whose particles have died. The object's active flag is what marks a
 * burst busy, while live_ counts the busy ones so that Frame can return at once when none shows.
 */
#include "game/weapons/hit_burst.h"

#include <cmath>
#include <stdexcept>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/media/audio_source.h"
#include "engine/media/particle_effect.h"
#include "game/flow/pooled_manager.h"

namespace game {
namespace {
const engine::Registration<HitBursts> kRegistration("HitBursts", [](auto& t) {
    t.Field("BurstPrefab", &HitBursts::BurstPrefab);
    t.Operation("ResetBursts", &HitBursts::ResetBursts);
});

// Enough for the first cycle's burst to come out; later frames only age the particles.
constexpr float kEmitStep = 1e-4f;

// Turns the forward axis along the normal; a zero, tiny or non-finite normal gives the identity
// rotation.
glm::quat Facing(const glm::vec3& normal) {
    const float length = glm::length(normal);
    // Written as a negated comparison so that a NaN length is caught too.
    if (!(length > 1e-6f) || !std::isfinite(length)) return glm::quat(1, 0, 0, 0);
    const glm::vec3 dir = normal / length;
    // Looking along Y with Y as up has no defined sideways axis, so a near-vertical normal, as on
    // flat ground, takes Z instead.
    const glm::vec3 up =
        std::abs(dir.y) > 0.9999f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    return glm::quatLookAtLH(dir, up);
}
}  // namespace

glm::vec3 DustOf(const glm::vec3& surface) {
    const glm::vec3 c = glm::clamp(surface, glm::vec3(0.0f), glm::vec3(1.0f));
    const float luma = glm::dot(c, glm::vec3(0.299f, 0.587f, 0.114f));
    // Grey 0.8 darkens to 0.44; grey 0.2 lightens to 0.2 * 0.45 + 0.55 = 0.64.
    return luma > 0.5f ? c * 0.55f : glm::mix(c, glm::vec3(1.0f), 0.55f);
}

void HitBursts::Wake() {
    if (!ClaimPooledManager(*this)) return;
    instance = this;
    CreateBursts();
}

void HitBursts::OnDestroy() {
    // Another copy's destruction must not clear the pointer to the one in use.
    if (instance == this) instance = nullptr;
}

void HitBursts::CreateBursts() {
    Bursts.clear();
    Sounds.clear();
    const engine::ParticleEffect* prefab = BurstPrefab.Get();
    if (!prefab) throw std::runtime_error("HitBursts has no BurstPrefab");
    // Spawn overwrites the colours of the copies, so the prefab's are kept here for untinted
    // strikes and for the alphas.
    startColor_ = prefab->startColor;
    endColor_ = prefab->endColor;
    Bursts.reserve(kPoolSize);
    Sounds.reserve(kPoolSize);
    for (int i = 0; i < kPoolSize; ++i) {
        engine::Object& copy =
            engine().Instantiate(prefab->object(), glm::vec3(0.0f), glm::quat(1, 0, 0, 0), &object());
        auto* effect = copy.GetComponent<engine::ParticleEffect>();
        // Each activation restarts it; its particles are then emitted by hand.
        effect->playOnActivate = true;
        effect->emissionEnabled = true;
        effect->stream = &looks_;
        // One emission now gives each burst its room for particles, so no strike allocates.
        effect->Simulate(kEmitStep);
        copy.SetActive(false);
        Bursts.emplace_back(effect);
        // Added in step with Bursts: Spawn finds a burst's sound by the same index.
        Sounds.emplace_back(copy.GetComponent<engine::AudioSource>());
    }
    live_ = 0;
}

bool HitBursts::Spawn(const glm::vec3& at, const glm::vec3& normal, std::optional<glm::vec3> tint,
                      bool sound) {
    const size_t count = Bursts.size();
    for (size_t n = 0; n < count; ++n) {
        // Wraps round the ring: with 32 bursts and cursor_ at 30, n = 3 looks at index 1.
        const size_t i = (cursor_ + n) % count;
        engine::ParticleEffect* effect = Bursts[i].Get();
        if (!effect || effect->object().activeSelf()) continue;
        cursor_ = (i + 1) % count;

        engine::Object& o = effect->object();
        o.transform().SetPosition(at);
        o.transform().SetRotation(Facing(normal));
        effect->startColor = tint ? glm::vec4(*tint, startColor_.a) : startColor_;
        effect->endColor = tint ? glm::vec4(*tint * 0.7f, endColor_.a) : endColor_;
        // The previous strike left emission off, so it must be on again before the step below, or
        // no particles would come out.
        effect->emissionEnabled = true;
        o.SetActive(true);
        effect->Simulate(kEmitStep);
        // One puff: nothing more comes out, whatever the prefab's rate says.
        effect->emissionEnabled = false;
        ++live_;
        if (sound)
            if (engine::AudioSource* source = Sounds[i].Get()) source->Play();
        return true;
    }
    ++skipped_;
    return false;
}

void HitBursts::Frame() {
    if (live_ == 0) return;
    for (const auto& ref : Bursts) {
        engine::ParticleEffect* effect = ref.Get();
        if (!effect || !effect->object().activeSelf() || effect->IsAlive()) continue;
        // Its sound is no longer than its particles' lives, so nothing is cut off.
        effect->object().SetActive(false);
        --live_;
    }
}

void HitBursts::ResetBursts() {
    for (const auto& ref : Bursts)
        if (engine::ParticleEffect* effect = ref.Get()) effect->object().SetActive(false);
    live_ = 0;
}

}  // namespace game
