#pragma once
// The shock rings of grenade blasts: an Object Pool of flat rings built once per run under the
// pooled-manager rule. A ring lies on the ground under a blast, grows from StartRadius to EndRadius
// over Seconds (fast, then slowing) and fades out, then goes back to the pool. A blast that finds
// every ring busy goes without one; the pool never grows. Looks only: rings touch no body.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/identity.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class ShockRings : public engine::Component {
  public:
    static constexpr int kPoolSize = 8;
    // How far below a blast the ground is looked for; higher up, the ring shows at the blast.
    static constexpr float kGroundReach = 4.0f;
    // Lifted off the ground so that it is not lost in it.
    static constexpr float kLift = 0.05f;
    static inline ShockRings* instance = nullptr;

    // A flat ring of radius 1 in the XZ plane; its material's alpha is the ring's at the start.
    engine::Ref<engine::MeshRenderer> RingPrefab;
    float StartRadius = 0.5f;
    float EndRadius = 4.5f;
    float Seconds = 0.5f;

    void Wake() override;
    void OnDestroy() override;
    // Grows and fades the live rings in game time; puts finished ones back.
    void Frame() override;

    // A ring on the ground under `blast` (or at it, with no ground in reach). False when every
    // ring is busy.
    bool Spawn(const glm::vec3& blast);
    // Every ring back, inactive.
    void ResetRings();

    const std::vector<engine::Ref<engine::MeshRenderer>>& rings() const { return Rings; }
    int skipped() const { return skipped_; }

  private:
    void CreateRings();
    void Show(size_t i, float t);

    std::vector<engine::Ref<engine::MeshRenderer>> Rings;
    std::vector<float> ages_;  // seconds since each live ring started
    size_t cursor_ = 0;
    int live_ = 0;
    int skipped_ = 0;
    float startAlpha_ = 1.0f;
    uint32_t groundMask_ = 0;
};

}  // namespace game
