#pragma once
// A particle effect simulated on the CPU in game time, in world space: emitted particles keep
// their place when the effect moves. The frontend draws `particles()` as camera-facing squares
// of their size and colour (times the material's colour and texture, if any).
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/type_registry.h"
#include "engine/media/material.h"

namespace engine {

enum class ParticleShape { Sphere = 0, Cone = 1 };

// The shape is authored by name ("sphere", "cone") or by its number.
template <>
struct FieldTraits<ParticleShape> {
    static constexpr bool kHasReferences = false;
    static void Load(const nlohmann::json& j, ParticleShape& v, FieldReader& r) {
        if (j == "sphere" || j == 0)
            v = ParticleShape::Sphere;
        else if (j == "cone" || j == 1)
            v = ParticleShape::Cone;
        else
            r.Fail(R"(expected "sphere" or "cone")");
    }
};

// `count` particles at `time` seconds into each cycle.
struct ParticleBurst {
    float time = 0.0f;
    int count = 10;
};

struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec4 color{1.0f};
    float size = 1.0f;
    float startSize = 1.0f;
    float age = 0.0f;
    float lifetime = 1.0f;
};

class Random;

class ParticleEffect : public Component {
  public:
    // Restart from the beginning each time the object becomes active.
    bool playOnActivate = true;
    bool looping = true;
    float duration = 1.0f;  // seconds of one cycle
    // While false a playing effect emits nothing; live particles go on.
    bool emissionEnabled = true;
    float rateOverTime = 10.0f;  // particles per second
    std::vector<ParticleBurst> bursts;
    // Ranges (x to y) drawn per particle.
    glm::vec2 startLifetime{1.0f, 1.0f};
    glm::vec2 startSpeed{5.0f, 5.0f};
    glm::vec2 startSize{1.0f, 1.0f};
    // Colour at birth and at death, blended over each particle's life (alpha 0 at the end fades).
    glm::vec4 startColor{1.0f};
    glm::vec4 endColor{1.0f};
    float endSizeFactor = 1.0f;    // size at death as a multiple of the start size
    float gravityModifier = 0.0f;  // times 9.81 downwards
    // Sphere: from within the radius, outwards. Cone: from a disc of the radius, along the
    // object's forward within coneAngle degrees.
    ParticleShape shape = ParticleShape::Cone;
    float shapeRadius = 1.0f;
    float coneAngle = 25.0f;
    int maxParticles = 1000;
    // Sizes, speeds, shape and gravity grow with the object's scale.
    bool scaleWithTransform = true;
    std::shared_ptr<Material> material;
    // Where the per-particle draws come from: the engine's stream when null. An effect that is
    // looks only can be given a stream of its own, so seeded play does not depend on it. Not
    // owned; it must outlive the effect's emissions.
    Random* stream = nullptr;

    // Play, Stop and Clear act on every effect of this object and the objects below it, as one
    // composite effect. Play starts a stopped effect from the beginning (a playing one goes on).
    void Play();
    // Ends emission; live particles finish their lives.
    void Stop();
    // Removes every live particle.
    void Clear();

    // Emitting (between Play and Stop, or the end of a non-looping cycle).
    bool isPlaying() const { return state_.playing; }
    size_t particleCount() const { return state_.particles.size(); }
    // Playing or still showing particles.
    bool IsAlive() const { return state_.playing || !state_.particles.empty(); }
    // Seconds into the current cycle.
    double cycleTime() const { return state_.time; }
    const std::vector<Particle>& particles() const { return state_.particles; }

    // Advances this effect alone by `dt` seconds (the engine calls it at late frame).
    void Simulate(float dt);

    void OnEnable() override;
    void OnDisable() override;
    void LateFrame() override;

  private:
    void PlaySelf();
    void Emit(int count);
    void ReserveForOnePlay();
    template <class F>
    void ForEachInTree(F f);

    // Run-time state; a copy of the effect (instantiation) starts afresh.
    struct State {
        State() = default;
        State(const State&) {}
        State& operator=(const State&) { return *this; }
        bool playing = false;
        double time = 0.0;
        double rateCarry = 0.0;
        std::vector<Particle> particles;
    } state_;
};

}  // namespace engine
