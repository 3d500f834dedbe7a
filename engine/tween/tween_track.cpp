/*
 * Reads and writes the values that tweens change. Begin must run before Apply or Stop, because it
 * captures the start value that both build on; its returned distance turns a speed into a
 * duration. Apply computes from that fixed start and not from the current value, so errors do not
 * build up over steps and progress can run backwards for yoyo passes.
 */
#include "engine/tween/tween_track.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"

namespace engine::detail {
namespace {

// Exact at both ends: t = 0 gives a, t = 1 gives b.
template <class T>
T Lerp(const T& a, const T& b, float t) {
    return a * (1.0f - t) + b * t;
}

}  // namespace

float VecTrack::Begin(Object* target) {
    Transform& tr = target->transform();
    switch (property_) {
        case VecProperty::Position:
            from_ = tr.position();
            break;
        case VecProperty::LocalPosition:
            from_ = tr.localPosition;
            break;
        case VecProperty::LocalScale:
            from_ = tr.localScale;
            break;
        case VecProperty::LocalX:
        case VecProperty::LocalY:
        case VecProperty::LocalZ: {
            // Only the one axis moves, so only its change counts as distance.
            from_ = tr.localPosition;
            // Needs LocalX, LocalY and LocalZ to stay consecutive: LocalY minus LocalX gives
            // component 1.
            const int axis = static_cast<int>(property_) - static_cast<int>(VecProperty::LocalX);
            return std::fabs(to_[axis] - from_[axis]);
        }
    }
    return glm::length(to_ - from_);
}

void VecTrack::Apply(Object* target, float t) {
    Transform& tr = target->transform();
    // All three components are blended, but the one-axis cases below store just their own, so
    // tweens on different axes of one object can run together.
    const glm::vec3 v = Lerp(from_, to_, t);
    switch (property_) {
        case VecProperty::Position:
            tr.SetPosition(v);
            break;
        case VecProperty::LocalPosition:
            tr.localPosition = v;
            break;
        case VecProperty::LocalScale:
            tr.localScale = v;
            break;
        case VecProperty::LocalX:
            tr.localPosition.x = v.x;
            break;
        case VecProperty::LocalY:
            tr.localPosition.y = v.y;
            break;
        case VecProperty::LocalZ:
            tr.localPosition.z = v.z;
            break;
    }
}

float RotationTrack::Begin(Object* target) {
    Transform& tr = target->transform();
    from_ = local_ ? tr.localRotation : tr.rotation();
    // A quaternion and its negative are the same rotation, so the absolute value picks the shorter
    // arc. The cap keeps rounding from pushing acos out of its domain. A dot of 0.7071 gives a
    // half angle of 45 degrees, so 90 degrees of distance.
    const float cosHalf = std::min(1.0f, std::fabs(glm::dot(from_, to_)));
    return glm::degrees(2.0f * std::acos(cosHalf));
}

void RotationTrack::Apply(Object* target, float t) {
    // The ends bypass slerp so that the exact stored rotations are written, without rounding.
    glm::quat q = t == 0.0f ? from_ : t == 1.0f ? to_ : glm::normalize(glm::slerp(from_, to_, t));
    Transform& tr = target->transform();
    if (local_)
        tr.localRotation = q;
    else
        tr.SetRotation(q);
}

float NumberTrack::Begin(Object*) {
    from_ = get_();
    return std::fabs(to_ - from_);
}

void NumberTrack::Apply(Object*, float t) {
    // An overshooting ease can take the blend past its end, so the limit is applied to each write
    // and not just to the end value.
    set_(std::clamp(Lerp(from_, to_, t), min_, max_));
}

float ShakeTrack::Begin(Object* target) {
    origin_ = target->transform().localPosition;
    return 0.0f;
}

void ShakeTrack::Apply(Object* target, float t) {
    const size_t n = offsets_.size();
    glm::vec3 offset(0.0f);
    if (n > 0) {
        // Entry i is where segment i ends, and the first segment starts from zero. With 4 entries,
        // t = 0.375 gives pos 1.5: halfway from entry 0 to entry 1. At t = 1 the index is held at
        // the last entry with a fraction of 1, which lands on the final zero. Overshoot is cut
        // off, as there is no swing beyond the list.
        const float pos = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(n);
        const size_t i = std::min(static_cast<size_t>(pos), n - 1);
        const glm::vec3 prev = i == 0 ? glm::vec3(0.0f) : offsets_[i - 1];
        offset = Lerp(prev, offsets_[i], pos - static_cast<float>(i));
    }
    target->transform().localPosition = origin_ + offset;
}

void ShakeTrack::Stop(Object* target) {
    target->transform().localPosition = origin_;
}

}  // namespace engine::detail
