#pragma once
// The small bursts where arrows strike: an Object Pool of particle effects built once per run under
// the pooled-manager rule. Up to a hundred arrows a second land, so the pool never grows: a strike
// that finds every burst still showing goes without one. A burst's scatter draws from a random
// stream of its own, so the game's draws (spawns, fuses, spreads) come out as they would without
// bursts and a seeded run plays the same.
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "engine/core/random.h"

namespace engine {
class AudioSource;
class ParticleEffect;
}  // namespace engine

namespace game {

// The colour of what a strike throws up from a surface of `surface` colour: darker than a light
// surface, lighter than a dark one, so that it reads against the ground it lands on.
glm::vec3 DustOf(const glm::vec3& surface);

class HitBursts : public engine::Component {
  public:
    static constexpr int kPoolSize = 32;
    static inline HitBursts* instance = nullptr;

    // One burst: every particle comes at the start (later bursts and the rate are not used), and an
    // optional sound source on the same object plays its clip when the strike asks for a sound.
    engine::Ref<engine::ParticleEffect> BurstPrefab;

    void Wake() override;
    void OnDestroy() override;
    // Puts finished bursts back (inactive).
    void Frame() override;

    // A burst at `at` scattering along `normal`, in `tint` when given (the prefab's colours
    // otherwise; the prefab's alphas stay), with the strike sound when `sound`. False when every
    // burst is busy.
    bool Spawn(const glm::vec3& at, const glm::vec3& normal, std::optional<glm::vec3> tint, bool sound);
    // Every burst back, inactive.
    void ResetBursts();

    const std::vector<engine::Ref<engine::ParticleEffect>>& bursts() const { return Bursts; }
    // Strikes that found the pool busy.
    int skipped() const { return skipped_; }

  private:
    void CreateBursts();

    std::vector<engine::Ref<engine::ParticleEffect>> Bursts;
    std::vector<engine::Ref<engine::AudioSource>> Sounds;  // one per burst, possibly empty
    size_t cursor_ = 0;
    int live_ = 0;
    int skipped_ = 0;
    glm::vec4 startColor_{1.0f};
    glm::vec4 endColor_{1.0f};
    engine::Random looks_{0x9e3779b97f4a7c15ull};
};

}  // namespace game
