#pragma once
// All running tweens, advanced by game time in phase 7 of the frame.
//
// Tweens are registered under their target object: PauseAll stops every tween of a target at
// once. Nothing resumes a paused tween, so pausing releases it: it never completes and never
// calls back. A tween whose target is destroyed ends quietly at its next step.
//
// Making a tween, from anywhere (a callback of another tween included), queues it; it joins at
// the start of the next Advance, so the list being walked never changes under the walk. A tween
// made before phase 7 of a frame therefore takes that frame's whole step.
//
// Start values are read when a tween starts (after its delay), not when it is made.
#include <cstdint>
#include <exception>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/identity.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_track.h"

namespace engine {

class Engine;
class Object;
class Tweens;

enum class Axis : int { X = 0, Y = 1, Z = 2 };

namespace detail {
struct TweenState {
    Tweens* owner = nullptr;
    Ref<Object> target;
    bool hasTarget = false;
    uint64_t key = 0;
    std::unique_ptr<TweenTrack> track;
    float duration = 0.0f;  // or speed, when speedBased
    Ease ease = Ease::Linear;
    double delayLeft = 0.0;
    int loops = 1;
    LoopKind loopKind = LoopKind::Restart;
    bool speedBased = false;
    Callback<void()> onUpdate;
    Callback<void()> onComplete;
    bool started = false;
    bool dead = false;
    double elapsed = 0.0;  // game time since the start (after the delay)
};
}  // namespace detail

class Tweens {
  public:
    explicit Tweens(Engine& engine);
    ~Tweens();
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    // Steps every tween by dt seconds of game time; new tweens join first.
    void Advance(float dt);

    // World position to `to`.
    Tween MoveTo(Object& target, glm::vec3 to, float duration);
    // Local position to `to`.
    Tween LocalMoveTo(Object& target, glm::vec3 to, float duration);
    // One axis of the local position to `to`; the other two are left alone.
    Tween LocalMoveAxisTo(Object& target, Axis axis, float to, float duration);
    // World rotation to Euler degrees (Z, X, Y order), by the shortest way.
    Tween RotateTo(Object& target, glm::vec3 eulerDegrees, float duration);
    // Local rotation to Euler degrees, by the shortest way.
    Tween LocalRotateTo(Object& target, glm::vec3 eulerDegrees, float duration);
    // Local scale to `to` (or to the same value on every axis).
    Tween ScaleTo(Object& target, glm::vec3 to, float duration);
    Tween ScaleTo(Object& target, float to, float duration) {
        return ScaleTo(target, glm::vec3(to), duration);
    }
    // An alpha through get/set (an image's or material's colour), kept within [0, 1]; registered
    // under `owner`, the object that shows it.
    Tween FadeTo(Object& owner, Callback<float()> get, Callback<void(float)> set, float to, float duration);
    // A number through get/set. With an owner it is registered under it and ends with it; with
    // none it runs to its end, so get and set must stay valid that long.
    Tween NumberTo(Object* owner, Callback<float()> get, Callback<void(float)> set, float to, float duration);
    // Shakes the local position around where it was at the start and puts it back there exactly at
    // the end (or when stopped). See MakeShakeOffsets for the parameters; speed-based is ignored.
    Tween ShakePosition(Object& target, float duration, glm::vec3 strength, int vibrato = 10,
                        float randomness = 90.0f, bool fadeOut = true);
    Tween ShakePosition(Object& target, float duration, float strength, int vibrato = 10,
                        float randomness = 90.0f, bool fadeOut = true) {
        return ShakePosition(target, duration, glm::vec3(strength), vibrato, randomness, fadeOut);
    }

    // Stops every tween of the target for good: no further steps, no callbacks.
    void PauseAll(const Object& target);
    // Same as PauseAll; for code that means "throw away" rather than "freeze".
    void KillAll(const Object& target) { PauseAll(target); }
    // Has the target a tween waiting or running?
    bool IsTweening(const Object& target) const;
    // Tweens waiting or running, queued ones included.
    size_t Count() const { return live_; }
    // Errors logged so far: failures thrown by callbacks, getters or setters, and bad arguments.
    uint64_t failureCount() const { return failures_; }

  private:
    friend class Tween;
    using State = detail::TweenState;

    Tween Add(Object* target, std::unique_ptr<detail::TweenTrack> track, float duration);
    void Step(State& s, double dt);
    void Release(State& s, bool stopped);
    // Runs one callback; a failure is logged with the target's path and the tween goes on.
    void Invoke(const State& s, const Callback<void()>& callback, const char* what);
    void Fail(const State& s, const char* what, const char* why);
    // Runs f; a failure is logged and gives false.
    template <class F>
    bool Guard(const State& s, const char* what, F&& f) {
        try {
            f();
            return true;
        } catch (const std::exception& e) {
            Fail(s, what, e.what());
        } catch (...) {
            Fail(s, what, "unknown failure");
        }
        return false;
    }
    // Logs a bad argument of a tween being made.
    void BadArgument(const char* what);

    Engine& engine_;
    std::vector<std::shared_ptr<State>> running_;
    std::vector<std::shared_ptr<State>> queued_;
    using ByTarget = std::unordered_map<uint64_t, std::vector<State*>>;
    ByTarget byTarget_;
    // Entries of byTarget_ taken out, kept with their lists' room for the next targets.
    std::vector<ByTarget::node_type> spareEntries_;
    void Register(State& s);
    void GiveBackEntry(ByTarget::node_type entry);
    size_t live_ = 0;
    bool advancing_ = false;
    uint64_t failures_ = 0;
};

}  // namespace engine
