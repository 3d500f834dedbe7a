/*
 * Answers each entry into the water with a pooled splash and a sound. TriggerEnter borrows the
 * splash from WaterHandler, restarts it, hangs it under GameKeys and places it, then plays through
 * the next source of the ring that Wake filled.
 */
#include "game/environment/water_trigger.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/media/audio_source.h"
#include "engine/media/particle_effect.h"
#include "engine/physics/collider.h"
#include "game/analytics/run_summary.h"
#include "game/environment/water_handler.h"
#include "game/flow/game_keys.h"
#include "game/flow/require.h"
#include "game/interface/sounds_manager.h"
#include "game/weapons/arrow_info.h"

namespace game {
namespace {
const engine::Registration<WaterTrigger> kRegistration("WaterTrigger",
                                                       [](auto& t) { t.Field("Y", &WaterTrigger::Y); });
}  // namespace

void WaterTrigger::Wake() {
    for (int i = 0; i < kSoundSources; ++i) {
        engine::Object& holder = engine().CreateObject("SplashSound" + std::to_string(i), &object());
        auto& source = holder.AddComponent<engine::AudioSource>();
        source.playOnWake = false;
        source.volume = kSourceVolume;
        AS[static_cast<size_t>(i)] = &source;
    }
}

void WaterTrigger::TriggerEnter(engine::Collider& other) {
    engine::ParticleEffect& splash = Require(WaterHandler::instance, "WaterHandler").GetWaterSplash();
    engine::Object& entering = other.object();

    if (entering.CompareTag("Arrow")) {
        AI = entering.GetComponent<ArrowInfo>();
        if (ArrowInfo* arrow = AI.Get()) arrow->MakeMeDead();
    }

    // Off and on again restarts the effect wherever it was.
    engine::Object& s = splash.object();
    s.SetActive(false);
    s.SetActive(true);
    // The new parent has to be set before the placement below, because localPosition is relative
    // to it.
    s.SetParent(&Require(GameKeys::instance, "GameKeys").object(), true);

    engine::Transform& t = s.transform();
    t.localScale = glm::vec3(entering.CompareTag("Nuke") ? nukescale : normalscale);
    t.SetPosition(other.transform().position());
    // Overwrites the height just copied and keeps x and z. Under an unmoved parent, an object
    // entering at (4, -2, 7) with Y at 0.5 splashes at (4, 0.5, 7).
    t.localPosition.y = Y;
    t.SetLocalEulerAngles({-90.0f, 0.0f, 0.0f});
    CountInRun(engine(), "splashes");

    engine::AudioSource* source = AS[static_cast<size_t>(ASCount)].Get();
    if (SoundsManager* sounds = SoundsManager::instance) sounds->PlayThingsFallOnWaterSound(source);
    // The cursor advances even without a SoundsManager; after source 24 it returns to 0.
    ASCount += 1;
    if (ASCount >= kSoundSources) ASCount = 0;
}

}  // namespace game
