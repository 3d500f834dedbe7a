#pragma once
// The water splashes: an Object Pool of 30 particle effects built once per run under the
// pooled-manager rule (the copy from the first gameplay load survives every reload; copies in a
// reloaded scene remove themselves). Live splashes hang under the GameKeys object, which belongs
// to the scene, so the pool must be called back (ResetEveryThing) before every reload.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/identity.h"

namespace engine {
class ParticleEffect;
}

namespace game {

class WaterHandler : public engine::Component {
  public:
    static constexpr int kPoolSize = 30;
    static inline WaterHandler* instance = nullptr;

    engine::Ref<engine::ParticleEffect> WaterSplashPrefab;

    void Wake() override;
    void OnDestroy() override;

    // Empties the pool and fills it with kPoolSize inactive copies of the prefab under this handler.
    void CreateWaterSplash();
    // The splash at the cursor, whatever it is doing; the cursor moves on and wraps to 0.
    engine::ParticleEffect& GetWaterSplash();
    // Every splash back under this handler, inactive.
    void ResetEveryThing();

    const std::vector<engine::Ref<engine::ParticleEffect>>& splashes() const { return WaterSplashList; }
    int nextSplashIndex() const { return WaterSplashCount; }

  private:
    std::vector<engine::Ref<engine::ParticleEffect>> WaterSplashList;
    int WaterSplashCount = 0;
};

}  // namespace game
