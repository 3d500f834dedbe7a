#pragma once
// Coin flights through the interface to the heads-up coin image: an Object Pool of 50 coins (a 3D
// coin mesh on a rigid body), 50 audio sources and 50 sparkles, built once per run by the
// pooled-manager rule. The flights are decoration: they never change the balance.
//
// A flying coin hangs under interface elements, so its local position and scale are in canvas
// units of its parent; the frontend draws meshes that sit under a canvas as part of the interface.
// Handing a coin from one element to another keeps where it is on screen.
//
// Like every ring pool here there is no idle check: the 51st coin taken while 50 fly is the oldest
// one again, and its earlier flight's tweens are paused, so that flight never arrives.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"

namespace engine {
class AudioSource;
class Object;
class ParticleEffect;
class RigidBody;
}  // namespace engine

namespace game {

class CoinManager : public engine::Component {
  public:
    static constexpr int kPoolSize = 50;
    // Local scales: a coin at rest under the manager, a sparkle.
    static constexpr float kRestScale = 10.0f;
    static constexpr float kSparkleScale = 50.0f;
    // Each coin of a cluster gathers at its staging point for this long before flying on.
    static constexpr float kStagingSeconds = 0.25f;

    static inline CoinManager* instance = nullptr;

    engine::Ref<engine::RigidBody> CoinPrefab;
    engine::Ref<engine::ParticleEffect> CoinParticlePrefab;

    void Wake() override;
    void OnDestroy() override;

    // The coin at the cursor, whatever it is doing; the cursor moves on and wraps after 49.
    engine::RigidBody* GetCoin();
    // The pool entry at the cursor (after GetCoin: the one past the coin just taken).
    engine::AudioSource* GetAudioAource();
    engine::ParticleEffect* GetCoinParticle();

    // One coin: appears at InitialPosition under InitialParent, flies to SecondPosition under
    // SecondParent after `delay` s over `speed` s, growing from SecondScale to 100; plays the coin
    // sound and, if asked, a sparkle where it starts.
    void SendCoin(engine::Object& InitialParent, glm::vec3 InitialPosition, engine::Object& SecondParent,
                  glm::vec3 SecondPosition, glm::vec3 SecondScale, bool WithCoinParticle,
                  bool ChangeStartingScale, glm::vec3 StartScale, float speed, float delay, bool UpdateUI);
    // One coin per staging point: each appears at PreInitialPosition under PreInitialParent, glides
    // to its staging point in 0.25 s, and 0.25 s after the call all fly on to SecondParent over
    // `speed` s, each after its own random delay in [0.1, 0.25]. No sound, no sparkle.
    void ClusterOfCoinsDeparture(engine::Object& PreInitialParent, glm::vec3 PreInitialPosition,
                                 const std::vector<engine::Object*>& InitialParent, glm::vec3 InitialPosition,
                                 bool ChangeStartingScale, glm::vec3 StartScale, engine::Object& SecondParent,
                                 glm::vec3 SecondPosition, glm::vec3 SecondScale, float speed, bool UpdateUI);
    // Restarts the sparkle at the cursor at Position's world position.
    void PlayCoinParticle(engine::Object& Position);
    // Every coin, source and sparkle back under the manager and idle, before the scene reloads;
    // a cluster's second legs still waiting are dropped with it. The cursor stays.
    void ResetEverything();

    // The flights' own random source, following the engine's seed. Flights are decoration, so
    // their draws never shift what the seed decides in play.
    engine::Random& random() { return random_; }

    const std::vector<engine::Ref<engine::RigidBody>>& coins() const { return CoinList; }
    const std::vector<engine::Ref<engine::AudioSource>>& sources() const { return AS; }
    const std::vector<engine::Ref<engine::ParticleEffect>>& sparkles() const { return CoinParticles; }
    int cursor() const { return CoinCount; }

  private:
    void BuildPool();
    // The coin, idle or not, made ready to fly: kinematic, no gravity, its tweens paused, active.
    engine::RigidBody& TakeCoin();
    // Flies the coin from where it is to `position` under its parent, growing from `scale` to
    // 100: the leg both flights end with.
    void FlyTo(engine::RigidBody& coin, glm::vec3 position, glm::vec3 scale, float speed, float delay,
               bool updateUI);
    // A cluster coin's flight on from its staging point, 0.25 s after the call.
    engine::Routine SecondLeg(engine::Ref<engine::RigidBody> coin, engine::Ref<engine::Object> stage,
                              glm::vec3 staged, engine::Ref<engine::Object> parent, glm::vec3 position,
                              glm::vec3 scale, float speed, float delay, bool updateUI);
    void Arrive(engine::RigidBody& coin, bool updateUI);

    std::vector<engine::Ref<engine::RigidBody>> CoinList;
    std::vector<engine::Ref<engine::AudioSource>> AS;
    std::vector<engine::Ref<engine::ParticleEffect>> CoinParticles;
    int CoinCount = 0;
    std::vector<engine::RoutineHandle> pendingLegs_;
    engine::Random random_;
};

}  // namespace game
