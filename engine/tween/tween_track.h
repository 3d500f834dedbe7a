#pragma once
// What a tween changes: one property of its target, read when the tween starts and written each step.
#include <cstddef>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/block_pool.h"
#include "engine/tween/callback.h"

namespace engine {

class Object;

namespace detail {

class TweenTrack {
  public:
    virtual ~TweenTrack() = default;
    // A track is made per tween: reused blocks, not new heap memory each time.
    static void* operator new(size_t bytes) { return TakeBlock(bytes); }
    static void operator delete(void* track, size_t bytes) noexcept { GiveBackBlock(track, bytes); }
    // Reads the start value; returns the distance to the end (units or degrees) for speed-based tweens.
    virtual float Begin(Object* target) = 0;
    // Writes the value at eased progress t (0 is the start, 1 exactly the end; may overshoot).
    virtual void Apply(Object* target, float t) = 0;
    // The tween was stopped early after it began.
    virtual void Stop(Object* /*target*/) {}
};

enum class VecProperty { Position, LocalPosition, LocalScale, LocalX, LocalY, LocalZ };

// For the one-axis properties only the matching component of `to` is used.
class VecTrack final : public TweenTrack {
  public:
    VecTrack(VecProperty property, glm::vec3 to) : property_(property), to_(to) {}
    float Begin(Object* target) override;
    void Apply(Object* target, float t) override;

  private:
    VecProperty property_;
    glm::vec3 from_{0.0f};
    glm::vec3 to_;
};

// Turns by the shortest way to the target rotation.
class RotationTrack final : public TweenTrack {
  public:
    RotationTrack(bool local, glm::quat to) : local_(local), to_(to) {}
    float Begin(Object* target) override;
    void Apply(Object* target, float t) override;

  private:
    bool local_;
    glm::quat from_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat to_;
};

// A number through a getter and setter; clamped to [min, max] when written.
class NumberTrack final : public TweenTrack {
  public:
    NumberTrack(Callback<float()> get, Callback<void(float)> set, float to, float min, float max)
        : get_(std::move(get)), set_(std::move(set)), to_(to), min_(min), max_(max) {}
    float Begin(Object* target) override;
    void Apply(Object* target, float t) override;

  private:
    Callback<float()> get_;
    Callback<void(float)> set_;
    float from_ = 0.0f;
    float to_;
    float min_, max_;
};

// Offsets the local position through a fixed list of swings around where it was at the start.
class ShakeTrack final : public TweenTrack {
  public:
    explicit ShakeTrack(std::vector<glm::vec3> offsets) : offsets_(std::move(offsets)) {}
    float Begin(Object* target) override;
    void Apply(Object* target, float t) override;
    // A stopped shake puts the target back, so a new tween does not start from a swing.
    void Stop(Object* target) override;

  private:
    std::vector<glm::vec3> offsets_;  // swing ends; the last is zero
    glm::vec3 origin_{0.0f};
};

}  // namespace detail
}  // namespace engine
