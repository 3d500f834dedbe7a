/*
 * Runs an effect's particles from birth to death. Each late frame Simulate() first ages, moves and
 * removes the live particles, then steps through the emission cycle and has Emit() add new ones.
 * Play, Stop and Clear walk the whole object tree, while simulation handles one effect at a time.
 * The `playing` flag gates emission only, so particles already born go on moving after a stop.
 */
#include "engine/media/particle_effect.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace engine {

namespace {

constexpr float kGravity = 9.81f;

// A non-negative finite number, or 0.
float Sane(float v) {
    return std::isfinite(v) && v > 0.0f ? v : 0.0f;
}

// Accepts a range given in either order. Equal ends take no draw from the stream, so widening a
// fixed range shifts every later draw of a seeded run.
float Between(Random& random, const glm::vec2& range) {
    return range.x == range.y ? range.x
                              : random.Range(std::min(range.x, range.y), std::max(range.x, range.y));
}

}  // namespace

// Depth first, each object's own effects before its children's, with no list made.
template <class F>
void ParticleEffect::ForEachInTree(F f) {
    // A lambda cannot name itself, so it receives itself as `self` to recurse. The callback must
    // not add or remove components or children, since the walk is iterating over them.
    const auto walk = [&f](const auto& self, const Object& o) -> void {
        for (const auto& c : o.components())
            if (auto* e = dynamic_cast<ParticleEffect*>(c.get()); e && c->alive()) f(*e);
        for (const auto& child : o.children()) self(self, *child);
    };
    walk(walk, object());
}

// With the default rate 10, duration 1 and lifetime 1, a cycle counts 10 + 1 and a looping effect
// spans ceil(1 / 1) + 1 = 2 cycles, so room for 22 is reserved. The sums are in double and capped
// before the cast, so huge settings cannot overflow it; maxParticles is the upper limit.
void ParticleEffect::ReserveForOnePlay() {
    // What one play can have alive at once: a cycle's bursts and rate, times the cycles a
    // particle may outlive when the effect loops.
    double perCycle =
        std::min(Sane(rateOverTime) * std::max(static_cast<double>(Sane(duration)), 0.0), 1e6) + 1.0;
    for (const ParticleBurst& b : bursts) perCycle += std::max(b.count, 0);
    double cycles = 1.0;
    const float longest = std::max(Sane(startLifetime.x), Sane(startLifetime.y));
    if (looping && Sane(duration) > 0.0f)
        cycles = std::min(std::ceil(static_cast<double>(longest) / Sane(duration)), 1e6) + 1.0;
    const double wanted = std::min(perCycle * cycles, static_cast<double>(std::max(maxParticles, 0)));
    if (wanted >= 1.0) state_.particles.reserve(static_cast<size_t>(wanted));
}

void ParticleEffect::Play() {
    ForEachInTree([](ParticleEffect& e) { e.PlaySelf(); });
}
void ParticleEffect::Stop() {
    ForEachInTree([](ParticleEffect& e) { e.state_.playing = false; });
}
void ParticleEffect::Clear() {
    ForEachInTree([](ParticleEffect& e) { e.state_.particles.clear(); });
}

// Restarts the cycle clock and the fractional carry but leaves particles from an earlier play
// alive.
void ParticleEffect::PlaySelf() {
    if (state_.playing) return;
    state_.playing = true;
    state_.time = 0.0;
    state_.rateCarry = 0.0;
}

void ParticleEffect::OnEnable() {
    // Room taken now rather than as particles are born in the middle of a fight.
    ReserveForOnePlay();
    if (!playOnActivate) return;
    state_.particles.clear();
    // PlaySelf() returns early while the flag is set, so it is cleared first to force a restart.
    state_.playing = false;
    PlaySelf();
}

void ParticleEffect::OnDisable() {
    // Nothing of an inactive effect shows; it starts afresh when it is played again.
    state_.playing = false;
    state_.particles.clear();
}

void ParticleEffect::LateFrame() {
    Simulate(engine().time().delta);
}

void ParticleEffect::Simulate(float dt) {
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    const Transform& t = transform();
    // Absolute values keep a mirrored object from turning gravity upwards; the mean of the axes
    // stands for the whole scale, so (1, 2, 3) counts as 2.
    const glm::vec3 s = glm::abs(t.lossyScale());
    const float scale = scaleWithTransform ? (s.x + s.y + s.z) / 3.0f : 1.0f;
    const glm::vec3 gravity(0.0f, -kGravity * gravityModifier * scale, 0.0f);

    // Age and move the live particles; the dead leave in order.
    auto& live = state_.particles;
    for (Particle& p : live) {
        p.age += dt;
        // Velocity changes before position, so the move already uses this step's gravity.
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        // The division relies on Emit() keeping out particles without a positive lifetime.
        const float life = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        // Colour and size are worked out anew from the effect's current fields, so a change to
        // them shows on live particles too. The start size was drawn per particle and is therefore
        // stored in it.
        p.color = glm::mix(startColor, endColor, life);
        p.size = p.startSize * glm::mix(1.0f, endSizeFactor, life);
    }
    live.erase(
        std::remove_if(live.begin(), live.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
        live.end());

    // Emission, cycle by cycle, so a long step neither skips bursts nor fires one twice.
    const double length = std::max(static_cast<double>(duration), 0.01);
    double remaining = dt;
    // Each pass covers time up to the end of the current cycle at most. With duration 1, a clock
    // at 0.9 and dt = 0.3, the first pass runs from 0.9 to 1.0 and the second from 0 to 0.2, so a
    // burst at 0 fires in the second. The guard bounds the work of a huge step; time left over
    // after it is dropped.
    for (int guard = 0; guard < 10000 && remaining > 0.0 && state_.playing; ++guard) {
        const double from = state_.time;
        const double step = std::min(remaining, length - from);
        const double to = from + step;
        const bool endsCycle = to >= length - 1e-9;
        int count = 0;
        if (emissionEnabled) {
            for (const ParticleBurst& b : bursts) {
                // A burst set later than the cycle's length fires at its end.
                const double at = std::clamp(static_cast<double>(b.time), 0.0, length);
                // The interval includes its start but not its end, so a burst on the border of two
                // steps fires once, in the later one. The last step of a cycle includes the end as
                // well, because no later step would reach it.
                if (at >= from && (at < to || (endsCycle && at <= length))) count += std::max(b.count, 0);
            }
            // The carry keeps fractions of a particle between steps. At 10 per second and steps of
            // 0.016 s it grows by 0.16, passes 1 on the seventh step, emits one particle and keeps
            // about 0.12.
            state_.rateCarry += Sane(rateOverTime) * step;
            const double whole = std::floor(state_.rateCarry);
            state_.rateCarry -= whole;
            count += static_cast<int>(std::min(whole, 1e6));
        }
        Emit(count);
        state_.time = to;
        remaining -= step;
        if (endsCycle) {
            state_.time = 0.0;
            if (!looping) state_.playing = false;
        }
    }
}

// New particles start at age 0 and first move in the next Simulate(), wherever in the step they
// were born. The order of the random draws is part of a seeded run's result, so moving one changes
// every particle after it.
void ParticleEffect::Emit(int count) {
    if (count <= 0) return;
    Random& random = stream ? *stream : engine().random();
    const Transform& t = transform();
    const glm::mat4 toWorld = t.localToWorld();
    const glm::quat rotation = t.rotation();
    const glm::vec3 origin = t.position();
    const glm::vec3 s = glm::abs(t.lossyScale());
    const float scale = scaleWithTransform ? (s.x + s.y + s.z) / 3.0f : 1.0f;
    const float radius = Sane(shapeRadius);
    const float cosCone = std::cos(glm::radians(std::clamp(coneAngle, 0.0f, 180.0f)));
    const auto cap = static_cast<size_t>(std::max(maxParticles, 0));

    // Once the cap is reached the rest of the count is dropped, not held back for later.
    for (int i = 0; i < count && state_.particles.size() < cap; ++i) {
        Particle p;
        p.lifetime = Between(random, startLifetime);
        const float speed = Between(random, startSpeed) * scale;
        p.startSize = p.size = Between(random, startSize) * scale;
        p.color = startColor;
        glm::vec3 local, direction;
        if (shape == ParticleShape::Sphere) {
            // Uniform direction, uniform within the ball.
            const float z = random.Range(-1.0f, 1.0f), phi = random.Range(0.0f, glm::two_pi<float>());
            const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
            direction = {ring * std::cos(phi), ring * std::sin(phi), z};
            local = direction * radius * std::cbrt(random.Value());
        } else {
            // Drawing the cosine rather than the angle spreads directions evenly over the cone's
            // cap. At 25 degrees the limit is about 0.906, and a draw of 0.5 gives 0.953, about
            // 17.6 degrees off the axis.
            const float cosTheta = glm::mix(1.0f, cosCone, random.Value());
            const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
            const float phi = random.Range(0.0f, glm::two_pi<float>());
            direction = {sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
            // The square root evens out the disc's area: a draw of 0.25 lands at half the radius.
            const float r = radius * std::sqrt(random.Value()),
                        psi = random.Range(0.0f, glm::two_pi<float>());
            local = {r * std::cos(psi), r * std::sin(psi), 0.0f};
        }
        // The full matrix applies each axis's own scale to the start position; otherwise only
        // rotation and translation count.
        p.position =
            scaleWithTransform ? glm::vec3(toWorld * glm::vec4(local, 1.0f)) : origin + rotation * local;
        p.velocity = rotation * direction * speed;
        // A zero lifetime would divide by zero in Simulate(); its draws are already spent, so the
        // stream advances all the same.
        if (p.lifetime > 0.0f) state_.particles.push_back(p);
    }
}

namespace {
const RecordRegistration<ParticleBurst> kBurst("ParticleBurst", [](auto& t) {
    t.Field("time", &ParticleBurst::time);
    t.Field("count", &ParticleBurst::count);
});
// `stream` and the run-time state are not among the registered fields.
const Registration<ParticleEffect> kParticles("ParticleEffect", [](auto& t) {
    t.Field("playOnActivate", &ParticleEffect::playOnActivate);
    t.Field("looping", &ParticleEffect::looping);
    t.Field("duration", &ParticleEffect::duration);
    t.Field("emissionEnabled", &ParticleEffect::emissionEnabled);
    t.Field("rateOverTime", &ParticleEffect::rateOverTime);
    t.Field("bursts", &ParticleEffect::bursts);
    t.Field("startLifetime", &ParticleEffect::startLifetime);
    t.Field("startSpeed", &ParticleEffect::startSpeed);
    t.Field("startSize", &ParticleEffect::startSize);
    t.Field("startColor", &ParticleEffect::startColor);
    t.Field("endColor", &ParticleEffect::endColor);
    t.Field("endSizeFactor", &ParticleEffect::endSizeFactor);
    t.Field("gravityModifier", &ParticleEffect::gravityModifier);
    t.Field("shape", &ParticleEffect::shape);
    t.Field("shapeRadius", &ParticleEffect::shapeRadius);
    t.Field("coneAngle", &ParticleEffect::coneAngle);
    t.Field("maxParticles", &ParticleEffect::maxParticles);
    t.Field("scaleWithTransform", &ParticleEffect::scaleWithTransform);
    t.Field("material", &ParticleEffect::material);
    t.Operation("Play", &ParticleEffect::Play);
    t.Operation("Stop", &ParticleEffect::Stop);
    t.Operation("Clear", &ParticleEffect::Clear);
});
}  // namespace

}  // namespace engine
