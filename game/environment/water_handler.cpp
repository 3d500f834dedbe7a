/*
 * Keeps a fixed ring of splash effects and lends them out in turn. Wake builds the ring if this
 * copy wins the manager claim, GetWaterSplash hands out the entry at the cursor, and
 * ResetEveryThing brings the effects home without moving the cursor.
 */
#include "game/environment/water_handler.h"

#include <stdexcept>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/media/particle_effect.h"
#include "game/flow/pooled_manager.h"

namespace game {
namespace {
const engine::Registration<WaterHandler> kRegistration("WaterHandler", [](auto& t) {
    t.Field("WaterSplashPrefab", &WaterHandler::WaterSplashPrefab);
    t.Operation("ResetEveryThing", &WaterHandler::ResetEveryThing);
});
}  // namespace

void WaterHandler::Wake() {
    // A copy that loses the claim must not touch instance or build a second pool.
    if (!ClaimPooledManager(*this)) return;
    instance = this;
    CreateWaterSplash();
}

void WaterHandler::OnDestroy() {
    // The test keeps a losing copy from clearing the pointer to the live handler when it is
    // destroyed.
    if (instance == this) instance = nullptr;
}

void WaterHandler::CreateWaterSplash() {
    WaterSplashList.clear();
    const engine::ParticleEffect* prefab = WaterSplashPrefab.Get();
    if (!prefab) throw std::runtime_error("WaterHandler has no WaterSplashPrefab");
    const engine::Object& source = prefab->object();
    WaterSplashList.reserve(kPoolSize);
    for (int i = 0; i < kPoolSize; ++i) {
        engine::Object& copy =
            engine().Instantiate(source, glm::vec3(0.0f), glm::quat(1, 0, 0, 0), &object());
        copy.SetActive(false);
        WaterSplashList.emplace_back(copy.GetComponent<engine::ParticleEffect>());
    }
}

engine::ParticleEffect& WaterHandler::GetWaterSplash() {
    if (WaterSplashList.empty()) throw std::runtime_error("the water splash pool is empty");
    if (WaterSplashCount < 0 || WaterSplashCount >= static_cast<int>(WaterSplashList.size()))
        WaterSplashCount = 0;
    engine::ParticleEffect* splash = WaterSplashList[static_cast<size_t>(WaterSplashCount)].Get();
    // The cursor moves before the null check, so a destroyed entry is passed over on the next
    // call. After index 29 it becomes 30, which wraps to 0.
    WaterSplashCount += 1;
    if (WaterSplashCount >= static_cast<int>(WaterSplashList.size())) WaterSplashCount = 0;
    // Only a scene reload without the reset destroys a live splash with its parent.
    if (!splash) throw std::runtime_error("a pooled water splash was destroyed");
    return *splash;
}

void WaterHandler::ResetEveryThing() {
    for (auto& ref : WaterSplashList) {
        engine::ParticleEffect* splash = ref.Get();
        if (!splash) continue;
        splash->object().SetParent(&object(), true);
        splash->object().SetActive(false);
    }
}

}  // namespace game
