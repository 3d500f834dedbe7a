/*
 * Shows a growing, fading ring under each blast from a fixed pool. Wake builds the copies
 * inactive; Spawn takes the first inactive one from cursor_ on, drops it to the ground and starts
 * its age at zero; Frame advances the ages, has Show turn each into size and alpha, and
 * deactivates rings that reach Seconds. Rings and ages_ share their indices, and the active flag
 * marks a ring busy.
 */
#include "game/weapons/shock_ring.h"

#include <algorithm>
#include <stdexcept>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/media/renderer.h"
#include "engine/physics/physics_world.h"
#include "game/flow/pooled_manager.h"

namespace game {
namespace {
const engine::Registration<ShockRings> kRegistration("ShockRings", [](auto& t) {
    t.Field("RingPrefab", &ShockRings::RingPrefab);
    t.Field("StartRadius", &ShockRings::StartRadius);
    t.Field("EndRadius", &ShockRings::EndRadius);
    t.Field("Seconds", &ShockRings::Seconds);
    t.Operation("ResetRings", &ShockRings::ResetRings);
});
}  // namespace

void ShockRings::Wake() {
    if (!ClaimPooledManager(*this)) return;
    instance = this;
    CreateRings();
}

void ShockRings::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void ShockRings::CreateRings() {
    Rings.clear();
    const engine::MeshRenderer* prefab = RingPrefab.Get();
    if (!prefab) throw std::runtime_error("ShockRings has no RingPrefab");
    // Frame divides by Seconds; the negated test rejects NaN as well as zero and negatives.
    if (!(Seconds > 0.0f)) throw std::runtime_error("ShockRings needs Seconds above 0");
    // Show scales this value afresh each time, so the fade never compounds on an already faded
    // alpha.
    startAlpha_ = prefab->DrawMaterial().color.a;
    // Blasts on the ground, on roofs or on rocks, but not on people or weapons.
    groundMask_ = engine::kAllLayers & ~engine().layers().GetMask({"Weapon", "Enemy", "Indicator"});
    Rings.reserve(kPoolSize);
    ages_.assign(kPoolSize, 0.0f);
    for (int i = 0; i < kPoolSize; ++i) {
        engine::Object& copy =
            engine().Instantiate(prefab->object(), glm::vec3(0.0f), glm::quat(1, 0, 0, 0), &object());
        copy.SetActive(false);
        auto* ring = copy.GetComponent<engine::MeshRenderer>();
        // Each ring fades on its own material.
        engine::Material& material = ring->MutableMaterial();
        material.transparent = true;
        material.unlit = true;
        ring->castShadows = false;
        Rings.emplace_back(ring);
    }
    live_ = 0;
}

bool ShockRings::Spawn(const glm::vec3& blast) {
    const size_t count = Rings.size();
    for (size_t n = 0; n < count; ++n) {
        const size_t i = (cursor_ + n) % count;
        engine::MeshRenderer* ring = Rings[i].Get();
        if (!ring || ring->object().activeSelf()) continue;
        cursor_ = (i + 1) % count;

        glm::vec3 at = blast;
        if (const auto ground =
                engine().physics().Raycast(blast, glm::vec3(0.0f, -1.0f, 0.0f), kGroundReach, groundMask_))
            at = ground->point;
        // Added in both cases, whether the ray found ground or the ring stays at the blast's own
        // height.
        at.y += kLift;
        ring->transform().SetPosition(at);
        ages_[i] = 0.0f;
        // Sized before it is activated, so the ring doesn't appear with the radius and alpha its
        // last use ended on.
        Show(i, 0.0f);
        ring->object().SetActive(true);
        ++live_;
        return true;
    }
    ++skipped_;
    return false;
}

// Here t is the share of the ring's life gone, 0 to 1. With the default radii, t = 0.5 gives grow
// = 1 - 0.125 = 0.875, a radius of 0.5 + 4 * 0.875 = 4, and a quarter of the starting alpha.
void ShockRings::Show(size_t i, float t) {
    engine::MeshRenderer* ring = Rings[i].Get();
    if (!ring) return;
    // Fast at first, like a shock front, then slowing; the fade follows the square of what is left.
    const float grow = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
    const float radius = StartRadius + (EndRadius - StartRadius) * grow;
    // The mesh has radius 1, so the X and Z scales are the radius itself.
    ring->transform().localScale = glm::vec3(radius, 1.0f, radius);
    ring->MutableMaterial().color.a = startAlpha_ * (1.0f - t) * (1.0f - t);
}

void ShockRings::Frame() {
    if (live_ == 0) return;
    const float dt = engine().time().delta;
    for (size_t i = 0; i < Rings.size(); ++i) {
        engine::MeshRenderer* ring = Rings[i].Get();
        if (!ring || !ring->object().activeSelf()) continue;
        ages_[i] += dt;
        // An expired ring is put back without a last Show; Spawn sets its size and alpha again on
        // reuse.
        if (ages_[i] >= Seconds) {
            ring->object().SetActive(false);
            --live_;
            continue;
        }
        Show(i, std::clamp(ages_[i] / Seconds, 0.0f, 1.0f));
    }
}

void ShockRings::ResetRings() {
    for (const auto& ref : Rings)
        if (engine::MeshRenderer* ring = ref.Get()) ring->object().SetActive(false);
    // Frame skips its loop until the next Spawn; the ages can stay, since Spawn zeroes the one it
    // takes.
    live_ = 0;
}

}  // namespace game
