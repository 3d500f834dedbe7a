#pragma once
// A water body's trigger volume: whatever enters it (arrows, enemies, fragments, falling
// buildings, weapons) raises a splash from the shared pool and a splash sound from this body's
// own ring of sources; an arrow that falls in dies there.
#include <array>

#include "engine/core/component.h"
#include "engine/core/identity.h"

namespace engine {
class AudioSource;
class Collider;
}  // namespace engine

namespace game {

class ArrowInfo;

class WaterTrigger : public engine::Component {
  public:
    static constexpr int kSoundSources = 25;
    static constexpr float kSourceVolume = 0.5f;

    // Height of this body's splashes, as a local height under the GameKeys object.
    float Y = 0.0f;

    // Makes the body's sound sources, children of this object.
    void Wake() override;
    void TriggerEnter(engine::Collider& other) override;

    const std::array<engine::Ref<engine::AudioSource>, kSoundSources>& sources() const { return AS; }
    int nextSourceIndex() const { return ASCount; }
    float normalScale() const { return normalscale; }
    float nukeScale() const { return nukescale; }

  private:
    std::array<engine::Ref<engine::AudioSource>, kSoundSources> AS;
    int ASCount = 0;
    float normalscale = 25.0f;
    float nukescale = 125.0f;
    // The arrow of the latest entry, if it was one.
    engine::Ref<ArrowInfo> AI;
};

}  // namespace game
