/*
 * Moves an upright capsule through the physics world by sweeps, with no rigid body. Move first
 * pushes the capsule out of overlaps, then runs an attempt in three legs: up by the step height,
 * sideways with sliding, and back down to the ground. An attempt that ends too high is thrown away
 * and repeated from the same base without the climb. The flags kept from one Move feed the next:
 * whether it ended grounded decides if the capsule is held to ground that falls away.
 */
#include "engine/physics/capsule_mover.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/physics/physics_world.h"

namespace engine {

namespace {
constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
constexpr int kSlideIterations = 4;
bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// World-scaled capsule for one Move call; half is half the full height, caps included. It holds
// references, so it must not outlive that call.
struct Capsule {
    PhysicsWorld& world;
    const CapsuleMover& self;
    float radius;
    float half;
    float skin;
    float cosLimit;

    // Moves c by up to d along a straight line, stopping skin short of the first solid.
    float Cast(glm::vec3& c, const glm::vec3& d, glm::vec3* normal, glm::vec3* point = nullptr) const {
        const float len = glm::length(d);
        if (len < 1e-7f) return 0.0f;
        auto hit = world.SweepCapsule(self, radius, half, c, c + d);
        if (!hit) {
            c += d;
            return len;
        }
        // Skin is taken off along the motion: a sweep of 1.0 hitting at fraction 0.5 with skin
        // 0.08 travels 0.42 and returns -1.42. The extra -1 keeps a hit with no travel distinct
        // from a free move.
        const float travel = std::max(0.0f, hit->fraction * len - skin);
        c += d * (travel / len);
        if (normal) *normal = hit->normal;
        if (point) *point = hit->point;
        return -travel - 1.0f;  // negative: it hit (travel encoded)
    }

    // Slides c along move; walls (and, with wallsOnly, everything) are met as vertical.
    void Slide(glm::vec3& c, glm::vec3 move, bool wallsOnly, uint32_t& flags) const {
        // Each hit removes the part of the remaining move that points into the surface, so in a
        // corner the move shrinks over a few rounds; the count bounds the work.
        for (int i = 0; i < kSlideIterations; ++i) {
            if (glm::length(move) < 1e-6f) return;
            glm::vec3 n(0.0f);
            const glm::vec3 before = c;
            if (Cast(c, move, &n) >= 0.0f) return;
            move -= c - before;
            if (wallsOnly || n.y < cosLimit) {
                flags |= CollidedSides;
                // Flattening the normal keeps a steep face from turning sideways motion into a
                // climb. If nothing horizontal is left of it, there is no direction to slide in.
                n.y = 0.0f;
                if (glm::length(n) < 1e-4f) return;
                n = glm::normalize(n);
            }
            move -= n * glm::dot(move, n);
        }
    }
};
}  // namespace

ShapeDesc CapsuleMover::shape() const {
    ShapeDesc s;
    s.kind = ShapeDesc::Kind::Capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    s.axis = 1;
    return s;
}

// The flags and velocity from past moves, and isTrigger, stay as they are.
void CapsuleMover::CopySettings(const CapsuleMover& o) {
    slopeLimit = o.slopeLimit;
    stepOffset = o.stepOffset;
    skinWidth = o.skinWidth;
    minMoveDistance = o.minMoveDistance;
    center = o.center;
    radius = o.radius;
    height = o.height;
}

uint32_t CapsuleMover::Move(const glm::vec3& delta) {
    if (!live() || !isActiveAndEnabled()) {
        spdlog::error("Move on an inactive capsule mover on '{}' was ignored",
                      live() ? object().Path() : "?");
        return flags_;
    }
    if (!Finite(delta)) {
        spdlog::error("Move on '{}' with a non-finite motion was ignored", object().Path());
        return flags_;
    }
    Engine& eng = engine();
    // Several moves in one frame add up in frameMotion_, so velocity_ covers them all.
    if (eng.time().frame != frame_) {
        frame_ = eng.time().frame;
        frameMotion_ = glm::vec3(0.0f);
    }
    if (glm::length(delta) < std::max(0.0f, minMoveDistance)) return flags_;

    Transform& t = transform();
    const glm::vec3 scale = glm::abs(t.lossyScale());
    Capsule cap{eng.physics(),
                *this,
                std::max(1e-3f, std::abs(radius) * std::max(scale.x, scale.z)),
                0.0f,
                std::clamp(skinWidth, 1e-3f, 1.0f),
                std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 90.0f)))};
    // A height below twice the radius gives a capsule with no straight part, in effect a sphere.
    cap.half = std::max(cap.radius, 0.5f * std::abs(height) * scale.y);
    const float step = std::clamp(stepOffset, 0.0f, 2.0f * cap.half);
    const float tanLimit = std::tan(glm::radians(std::clamp(slopeLimit, 0.0f, 89.0f)));

    const glm::vec3 start = t.TransformPoint(center);
    glm::vec3 base = start;
    // Get out of anything we were pushed into.
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 push = cap.world.CapsulePenetration(*this, cap.radius, cap.half, base);
        if (glm::length(push) < 1e-5f) break;
        // The extra one percent clears the surface, so the next round does not find the same
        // contact again.
        base += push * 1.01f;
    }

    const float vertical = glm::dot(delta, kUp);
    const glm::vec3 horizontal = delta - kUp * vertical;
    const bool wasGrounded = isGrounded();
    const float horizontalLength = glm::length(horizontal);

    auto attempt = [&](bool climb, uint32_t& flags) {
        glm::vec3 c = base;
        flags = CollidedNone;
        // Up: the climb for a step, plus any upward motion.
        const float stepUp = (climb && horizontalLength > 0.0f && vertical <= 0.0f) ? step : 0.0f;
        const float upMove = stepUp + std::max(vertical, 0.0f);
        float raised = 0.0f;
        if (upMove > 0.0f) {
            const glm::vec3 before = c;
            // Only real upward motion reports a ceiling; a climb cut short by one does not.
            if (cap.Cast(c, kUp * upMove, nullptr) < 0.0f && vertical > 0.0f) flags |= CollidedAbove;
            raised = glm::dot(c - before, kUp);
        }
        cap.Slide(c, horizontal, !climb, flags);
        // Down: undo the climb, take the downward motion, and keep to the ground when walking off it.
        const float needed = std::max(0.0f, raised - std::max(vertical, 0.0f)) + std::max(-vertical, 0.0f);
        const float snap = (wasGrounded && vertical <= 0.0f) ? step : 0.0f;
        glm::vec3 probe = c;
        glm::vec3 n(0.0f);
        glm::vec3 contact(0.0f);
        const float got = cap.Cast(probe, -kUp * (needed + snap), &n, &contact);
        if (got >= 0.0f) {
            c -= kUp * needed;  // nothing within reach: fall freely
            return c;
        }
        const float dropped = glm::dot(c - probe, kUp);
        c = probe;
        // The edge of a step low enough to climb holds us up, though the capsule meets it on its round.
        const float foot = glm::dot(base, kUp) - cap.half;
        // An upward normal skips the slide below and counts as standing.
        if (climb && glm::dot(contact, kUp) - foot <= step + 1e-3f) n = kUp;
        // Too steep to stand on: slide down and off it rather than hang there.
        glm::vec3 rest = -kUp * std::max(0.0f, needed - dropped);
        for (int i = 0; i < kSlideIterations && n.y < cap.cosLimit; ++i) {
            flags |= CollidedSides;
            rest -= n * glm::dot(rest, n);
            if (glm::length(rest) < 1e-6f) break;
            const glm::vec3 before = c;
            if (cap.Cast(c, rest, &n) >= 0.0f) return c;
            rest -= c - before;
        }
        if (n.y >= cap.cosLimit) flags |= CollidedBelow;
        return c;
    };

    uint32_t flags = CollidedNone;
    glm::vec3 end = attempt(true, flags);
    // Height gained beyond the requested vertical motion. With step 0.3, a 0.1 horizontal move and
    // a 45 degree limit, about 0.4 is allowed; more means the climb led onto something too high.
    const float rise = glm::dot(end - base, kUp) - std::max(vertical, 0.0f);
    if (rise > step + horizontalLength * tanLimit + 1e-3f) end = attempt(false, flags);  // too high to climb

    // Measured from start, not base, so the push out of overlaps reaches the transform and the
    // velocity too.
    const glm::vec3 moved = end - start;
    t.SetPosition(t.position() + moved);
    flags_ = flags;
    frameMotion_ += moved;
    velocity_ = eng.time().delta > 0.0f ? frameMotion_ / eng.time().delta : glm::vec3(0.0f);
    return flags_;
}

namespace {
const Registration<CapsuleMover, Collider> kMover("CapsuleMover", [](auto& t) {
    t.Field("slopeLimit", &CapsuleMover::slopeLimit);
    t.Field("stepOffset", &CapsuleMover::stepOffset);
    t.Field("skinWidth", &CapsuleMover::skinWidth);
    t.Field("minMoveDistance", &CapsuleMover::minMoveDistance);
    t.Field("center", &CapsuleMover::center);
    t.Field("radius", &CapsuleMover::radius);
    t.Field("height", &CapsuleMover::height);
});
}  // namespace

}  // namespace engine
