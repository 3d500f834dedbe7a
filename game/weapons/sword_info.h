#pragma once
// The one sword: its hand, the effect shown during a blast and the waves sent to each side.
#include <vector>

#include "engine/core/identity.h"
#include "engine/core/routine.h"
#include "game/weapons/weapon_info.h"

namespace engine {
class MeshRenderer;
class Object;
}  // namespace engine

namespace game {

class SwordInfo : public WeaponInfo {
  public:
    static constexpr float kWaveDistance = 3.0f;
    static constexpr float kWaveStagger = 0.2f;
    static constexpr float kWaveDuration = 0.5f;

    engine::Ref<engine::Object> SwordEffect;
    engine::Ref<engine::Object> Hand;
    std::vector<engine::Ref<engine::MeshRenderer>> rightwaves;
    std::vector<engine::Ref<engine::MeshRenderer>> leftwaves;

    // ResetWeapon, then shows the hand.
    void ResetMe();
    // Restarts the blast: effect shown, waves sent, effect shrunk away when it ends.
    void BlastForce();
    // Sends every wave and returns how long the effect stays.
    float OnOffForceParticle();
    // Never in the batched updates.
    void BatchUpdate() override {}
    // Each wave takes its own material now (every strike fades it), not at the first strike.
    void Wake() override;

    // How long OnOffForceParticle keeps the effect for r right and l left waves.
    static float BlastLength(size_t r, size_t l);

  private:
    engine::Routine DelayBlastForce();
    void SendWave(engine::MeshRenderer& wave, float direction, float total, float speed);

    engine::RoutineHandle BlastForceCor;
};

}  // namespace game
