/*
 * Plays the sword's blast. BlastForce starts a routine that shows the effect, lets
 * OnOffForceParticle launch the waves of both arrays as delayed tweens, waits for the time it
 * returns and then scales the effect to zero. Waves and effect are hidden by zero scale and stay
 * active, so each blast has to restore scale, position and alpha before it moves anything.
 */
#include "game/weapons/sword_info.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/media/renderer.h"
#include "engine/tween/tweens.h"
#include "game/interface/vibration_bridge.h"

namespace game {
namespace {
const engine::Registration<SwordInfo, WeaponInfo> kRegistration("SwordInfo", [](auto& t) {
    t.Field("SwordEffect", &SwordInfo::SwordEffect);
    t.Field("Hand", &SwordInfo::Hand);
    t.Field("rightwaves", &SwordInfo::rightwaves);
    t.Field("leftwaves", &SwordInfo::leftwaves);
    t.Operation("BlastForce", &SwordInfo::BlastForce);
});

const glm::vec3 kWaveScale{0.75f, 7.5f, 7.5f};
}  // namespace

void SwordInfo::Wake() {
    WeaponInfo::Wake();
    for (const auto* waves : {&rightwaves, &leftwaves})
        for (const auto& wave : *waves)
            if (engine::MeshRenderer* r = wave.Get()) r->MutableMaterial();
}

void SwordInfo::ResetMe() {
    ResetWeapon();
    if (auto* hand = Hand.Get()) hand->SetActive(true);
}

// Three waves a side give triangles of 6 and 6, so 12 * 0.2 = 2.4 s; an empty array adds nothing.
float SwordInfo::BlastLength(size_t r, size_t l) {
    const auto triangle = [](size_t n) { return static_cast<float>(n * (n + 1) / 2); };
    return kWaveStagger * (triangle(r) + triangle(l));
}

void SwordInfo::BlastForce() {
    // A blast still waiting would otherwise reach its scale-to-zero step and hide the effect of
    // the new one.
    StopRoutine(BlastForceCor);
    BlastForceCor = StartRoutine(DelayBlastForce());
}

engine::Routine SwordInfo::DelayBlastForce() {
    My_Vibration::Vibrate_It(10);
    engine::Object* effect = SwordEffect.Get();
    if (effect) {
        effect->SetActive(true);
        // The blast before this one ended with scale zero, so activation alone would show nothing.
        effect->transform().localScale = glm::vec3(1.0f);
    }
    const float t = OnOffForceParticle();
    co_await engine::WaitSeconds{t};
    // The reference is read again because the effect may have been destroyed during the wait,
    // leaving the earlier pointer dangling.
    if (engine::Object* still = SwordEffect.Get()) still->transform().localScale = glm::vec3(0.0f);
    co_await engine::WaitFrame{};
}

float SwordInfo::OnOffForceParticle() {
    for (size_t i = 0; i < rightwaves.size(); ++i)
        if (auto* wave = rightwaves[i].Get())
            SendWave(*wave, kWaveDistance, kWaveStagger * static_cast<float>(i), kWaveDuration);
    for (size_t j = 0; j < leftwaves.size(); ++j)
        if (auto* wave = leftwaves[j].Get())
            SendWave(*wave, -kWaveDistance, kWaveStagger * static_cast<float>(j), kWaveDuration);
    // The effect outlasts the waves: each array adds 0.2 s for every wave up to its own index.
    return BlastLength(rightwaves.size(), leftwaves.size());
}

// Here direction is the signed local X to reach, total the delay and speed the duration, both in
// seconds. The third left wave gets -3, 0.4 and 0.5: it starts at 0.4 s and arrives at 0.9 s.
void SwordInfo::SendWave(engine::MeshRenderer& wave, float direction, float total, float speed) {
    engine::Tweens& tweens = engine().tweens();
    engine::Object& o = wave.object();
    // Tweens left from an earlier blast would keep writing the same position, scale and alpha as
    // the new ones.
    tweens.PauseAll(o);
    o.transform().localScale = glm::vec3(0.0f);
    o.SetActive(true);
    engine::Material& material = wave.MutableMaterial();
    material.transparent = true;
    // The tween callbacks run after this method has returned, so they hold a checked reference
    // instead of the wave itself.
    engine::Ref<engine::MeshRenderer> ref(&wave);
    auto getAlpha = [ref] { return ref ? ref->MutableMaterial().color.a : 0.0f; };
    auto setAlpha = [ref](float a) {
        if (ref) ref->MutableMaterial().color.a = a;
    };
    // These two zero-length tweens put the wave back at x 0 and full alpha, the start from which
    // the delayed ones run.
    tweens.LocalMoveAxisTo(o, engine::Axis::X, 0.0f, 0.0f);
    tweens.FadeTo(o, getAlpha, setAlpha, 1.0f, 0.0f);
    tweens.LocalMoveAxisTo(o, engine::Axis::X, direction, speed).SetDelay(total);
    engine::Ref<engine::Object> target(&o);
    tweens.ScaleTo(o, kWaveScale, speed).SetDelay(total).OnComplete([target] {
        // The wave vanishes the moment its run ends.
        if (target) target->transform().localScale = glm::vec3(0.0f);
    });
    tweens.FadeTo(o, getAlpha, setAlpha, 0.5f, speed).SetDelay(total);
}

}  // namespace game
