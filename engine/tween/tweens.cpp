/*
 * Makes, steps and ends tweens. A maker checks its arguments and hands a track to Add, which
 * queues a shared state; Advance moves queued states into the running list and steps each one
 * through delay, start, value and callbacks. The per-target index holds raw pointers into those
 * states, so Release takes a state out of the index before Advance drops it from the list. Ending
 * just marks a state dead, which lets callbacks stop tweens, their own included, in the middle of
 * a walk.
 */
#include "engine/tween/tweens.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include <spdlog/spdlog.h>

#include "engine/core/block_pool.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/tween/shake.h"

namespace engine {
namespace {

// Summed float frame steps land a hair short of or past round durations; this absorbs that.
constexpr double kEndSlack = 1e-5;

// Slot in the upper half, generation in the lower: slot 3, generation 7 gives 0x0000000300000007.
// A different generation in the same slot is a different key, so a new object does not inherit an
// old one's tweens.
uint64_t KeyOf(const Object& o) {
    return (static_cast<uint64_t>(o.slot()) << 32) | o.generation();
}

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// Targets with tweens at once (a demolition's fragments each get one) before the lists grow.
constexpr size_t kTargetsAhead = 256;

Tweens::Tweens(Engine& engine) : engine_(engine) {
    byTarget_.reserve(kTargetsAhead);
    spareEntries_.reserve(kTargetsAhead);
    running_.reserve(kTargetsAhead);
    queued_.reserve(kTargetsAhead);
    // The keys here are placeholders. Each entry is created, given room and extracted again, so
    // the map ends up empty and Register can rekey the spare nodes.
    for (uint64_t key = 0; key < kTargetsAhead; ++key) {
        byTarget_[key].reserve(8);  // a sword wave has five tweens at once
        spareEntries_.push_back(byTarget_.extract(key));
    }
}
Tweens::~Tweens() = default;

// ---- making tweens ----

void Tweens::BadArgument(const char* what) {
    ++failures_;
    spdlog::error("tween not made as asked: {}", what);
}

// Takes ownership of the track. A null target means the tween is not indexed and no destroyed
// object can end it. A bad duration becomes 0, so the tween still runs and finishes on its first
// step after any delay.
Tween Tweens::Add(Object* target, std::unique_ptr<detail::TweenTrack> track, float duration) {
    if (!std::isfinite(duration) || duration < 0.0f) {
        BadArgument("the duration must be a number of seconds, at least 0; using 0");
        duration = 0.0f;
    }
    auto s = MakeSharedBlock<State>();
    s->owner = this;
    s->track = std::move(track);
    s->duration = duration;
    if (target) {
        s->target.Reset(target);
        s->hasTarget = true;
        s->key = KeyOf(*target);
        // Indexed at once, while still queued, so that PauseAll and IsTweening see tweens that
        // have not stepped yet.
        Register(*s);
    }
    queued_.push_back(s);
    ++live_;
    return Tween(s);
}

Tween Tweens::MoveTo(Object& target, glm::vec3 to, float duration) {
    // The comma logs first and then returns an empty handle, on which chained options do nothing,
    // so callers need no check.
    if (!Finite(to)) return BadArgument("a position must be finite"), Tween{};
    return Add(&target, std::make_unique<detail::VecTrack>(detail::VecProperty::Position, to), duration);
}

Tween Tweens::LocalMoveTo(Object& target, glm::vec3 to, float duration) {
    if (!Finite(to)) return BadArgument("a position must be finite"), Tween{};
    return Add(&target, std::make_unique<detail::VecTrack>(detail::VecProperty::LocalPosition, to), duration);
}

Tween Tweens::LocalMoveAxisTo(Object& target, Axis axis, float to, float duration) {
    const int i = static_cast<int>(axis);
    if (i < 0 || i > 2) return BadArgument("the axis must be X, Y or Z"), Tween{};
    if (!std::isfinite(to)) return BadArgument("a position must be finite"), Tween{};
    glm::vec3 v(0.0f);
    v[i] = to;
    // Relies on LocalX, LocalY and LocalZ following the order of Axis: Y is 1, and LocalX + 1 is
    // LocalY.
    const auto property = static_cast<detail::VecProperty>(static_cast<int>(detail::VecProperty::LocalX) + i);
    return Add(&target, std::make_unique<detail::VecTrack>(property, v), duration);
}

Tween Tweens::RotateTo(Object& target, glm::vec3 eulerDegrees, float duration) {
    if (!Finite(eulerDegrees)) return BadArgument("rotation angles must be finite"), Tween{};
    return Add(&target, std::make_unique<detail::RotationTrack>(false, QuatFromEuler(eulerDegrees)),
               duration);
}

Tween Tweens::LocalRotateTo(Object& target, glm::vec3 eulerDegrees, float duration) {
    if (!Finite(eulerDegrees)) return BadArgument("rotation angles must be finite"), Tween{};
    return Add(&target, std::make_unique<detail::RotationTrack>(true, QuatFromEuler(eulerDegrees)), duration);
}

Tween Tweens::ScaleTo(Object& target, glm::vec3 to, float duration) {
    if (!Finite(to)) return BadArgument("a scale must be finite"), Tween{};
    return Add(&target, std::make_unique<detail::VecTrack>(detail::VecProperty::LocalScale, to), duration);
}

Tween Tweens::FadeTo(Object& owner, Callback<float()> get, Callback<void(float)> set, float to,
                     float duration) {
    if (!get || !set) return BadArgument("a fade needs a getter and a setter"), Tween{};
    if (!std::isfinite(to)) return BadArgument("an alpha must be finite"), Tween{};
    // The end value is clamped too, so a request for 1.5 fades evenly to 1 instead of reaching 1
    // early and waiting there.
    return Add(&owner,
               std::make_unique<detail::NumberTrack>(std::move(get), std::move(set),
                                                     std::clamp(to, 0.0f, 1.0f), 0.0f, 1.0f),
               duration);
}

Tween Tweens::NumberTo(Object* owner, Callback<float()> get, Callback<void(float)> set, float to,
                       float duration) {
    if (!get || !set) return BadArgument("a number tween needs a getter and a setter"), Tween{};
    if (!std::isfinite(to)) return BadArgument("a number tween's end value must be finite"), Tween{};
    // Infinite limits turn the track's clamp into a pass-through.
    const float inf = std::numeric_limits<float>::infinity();
    return Add(owner, std::make_unique<detail::NumberTrack>(std::move(get), std::move(set), to, -inf, inf),
               duration);
}

Tween Tweens::ShakePosition(Object& target, float duration, glm::vec3 strength, int vibrato, float randomness,
                            bool fadeOut) {
    // Duration is checked here as well as in Add, because the swing count is computed from it
    // first.
    if (!Finite(strength) || !std::isfinite(randomness) || !std::isfinite(duration))
        return BadArgument("a shake's duration, strength and randomness must be finite"), Tween{};
    auto offsets = MakeShakeOffsets(engine_.random(), duration, strength, vibrato, randomness, fadeOut);
    return Add(&target, std::make_unique<detail::ShakeTrack>(std::move(offsets)), duration);
}

// ---- stopping and asking ----

void Tweens::PauseAll(const Object& target) {
    // The entry leaves the map before the loop, so Release finds no list for this key and cannot
    // shrink the one being walked.
    auto node = byTarget_.extract(KeyOf(target));
    if (node.empty()) return;
    for (State* s : node.mapped()) Release(*s, true);
    GiveBackEntry(std::move(node));
}

// Tries an existing list, then a spare node, and allocates a new entry only when no spares are
// left.
void Tweens::Register(State& s) {
    if (auto it = byTarget_.find(s.key); it != byTarget_.end()) {
        it->second.push_back(&s);
        return;
    }
    if (spareEntries_.empty()) {
        byTarget_[s.key].push_back(&s);
        return;
    }
    ByTarget::node_type entry = std::move(spareEntries_.back());
    spareEntries_.pop_back();
    // An extracted node may change its key, so both the node and its list's capacity are reused.
    // The lookup above missed, so the insert cannot collide.
    entry.key() = s.key;
    entry.mapped().push_back(&s);
    byTarget_.insert(std::move(entry));
}

void Tweens::GiveBackEntry(ByTarget::node_type entry) {
    // Clearing drops the pointers but keeps the vector's capacity for the next target.
    entry.mapped().clear();
    spareEntries_.push_back(std::move(entry));
}

bool Tweens::IsTweening(const Object& target) const {
    auto it = byTarget_.find(KeyOf(target));
    return it != byTarget_.end() && !it->second.empty();
}

// The one way a tween ends. The dead flag is set first, so a repeated call returns early and live_
// drops once per tween. The state itself stays in its list until Advance compacts it.
void Tweens::Release(State& s, bool stopped) {
    if (s.dead) return;
    s.dead = true;
    --live_;
    if (s.hasTarget) {
        if (auto it = byTarget_.find(s.key); it != byTarget_.end()) {
            auto& list = it->second;
            // The last pointer fills the gap, which avoids shifting the rest; the order within a
            // target's list carries no meaning.
            if (auto pos = std::find(list.begin(), list.end(), &s); pos != list.end()) {
                *pos = list.back();
                list.pop_back();
            }
            if (list.empty()) GiveBackEntry(byTarget_.extract(it));
        }
    }
    // A tween still in its delay has captured no start value, and stopping a shake then would
    // write an unset origin to the target.
    if (stopped && s.started) {
        if (Object* o = s.target.Get(); o || !s.hasTarget) {
            Guard(s, "stop", [&] { s.track->Stop(o); });
        }
    }
    // Drop what the callbacks hold now rather than when the list is next compacted.
    s.onUpdate = nullptr;
    // Step moves a callback out before running it, so clearing these cannot destroy the one being
    // executed.
    s.onComplete = nullptr;
}

// ---- stepping ----

void Tweens::Advance(float dt) {
    if (advancing_) {
        spdlog::error("tweens: Advance called from inside a tween callback; ignored");
        return;
    }
    advancing_ = true;
    // A negative, zero or non-finite dt becomes a step of 0. Tweens are still stepped, so one
    // without delay or duration completes even then.
    const double step = std::isfinite(dt) && dt > 0.0f ? dt : 0.0;
    // Tweens made since the last Advance join now; ones made by callbacks below wait in queued_.
    running_.insert(running_.end(), std::make_move_iterator(queued_.begin()),
                    std::make_move_iterator(queued_.end()));
    queued_.clear();
    // Add only touches queued_, so running_ keeps its size during the walk. Dead states are erased
    // afterwards because Step still reads its state after a callback has released it.
    for (size_t i = 0, n = running_.size(); i < n; ++i) Step(*running_[i], step);
    std::erase_if(running_, [](const std::shared_ptr<State>& s) { return s->dead; });
    advancing_ = false;
}

void Tweens::Step(State& s, double dt) {
    if (s.dead) return;
    Object* target = nullptr;
    if (s.hasTarget && !(target = s.target.Get())) return Release(s, false);

    if (s.delayLeft > 0.0) {
        s.delayLeft -= dt;
        // With 0.2 s of delay left and a step of 0.25 s, the tween starts now and receives 0.05 s.
        // A remainder within the slack counts as over.
        if (s.delayLeft > kEndSlack) return;
        dt = std::max(0.0, -s.delayLeft);  // the rest of the step goes to the tween
        s.delayLeft = 0.0;
    }
    if (!s.started) {
        s.started = true;
        float distance = 0.0f;
        // On failure the release is not marked as a stop, since the track may have no start value
        // to go back to.
        if (!Guard(s, "start value", [&] { distance = s.track->Begin(target); })) return Release(s, false);
        if (s.speedBased) {
            const float speed = s.duration;
            if (std::isfinite(speed) && speed > 0.0f) {
                // From here duration holds seconds: a distance of 10 at speed 4 takes 2.5 s. A
                // distance of 0 gives 0 s, so such a tween finishes in this step unless it is
                // endless.
                s.duration = distance / speed;
            } else {
                Fail(s, "speed", "a speed-based tween needs a speed above 0; it ends at once");
                s.duration = 0.0f;
            }
        }
    }

    s.elapsed += dt;
    const double pass = s.duration;
    const bool endless = s.loops < 0;
    const int passes = std::max(1, s.loops);
    // Three passes of 0.5 s are done once elapsed reaches 1.49999. Progress then stays exactly 1,
    // so the last write hits the end value and not a point just short of it.
    const bool done = !endless && s.elapsed >= pass * passes - kEndSlack;
    double progress = 1.0;
    bool backwards = false;
    if (done) {
        // An even number of yoyo passes finishes on a backward one, so the final value is the
        // start value.
        backwards = s.loopKind == LoopKind::Yoyo && passes % 2 == 0;
    } else if (pass > 0.0) {
        // With 2 s passes at 2.5 s elapsed, progress is 0.25. In yoyo the 4 s cycle is in its
        // second half, so t becomes 0.75. A pass of 0 skips this branch, which would divide by
        // zero, and keeps progress at 1.
        progress = std::fmod(s.elapsed, pass) / pass;
        backwards = s.loopKind == LoopKind::Yoyo && std::fmod(s.elapsed, 2.0 * pass) >= pass;
    }
    // Reversal comes before easing, so a backward pass retraces the same curve.
    const float t = static_cast<float>(backwards ? 1.0 - progress : progress);
    // A getter or setter that fails once would fail every frame: end the tween.
    if (!Guard(s, "value", [&] { s.track->Apply(target, EvaluateEase(s.ease, t)); }))
        return Release(s, false);

    if (s.onUpdate) {
        // Run from a local, so the callback may replace or clear the stored one without destroying
        // itself while it runs.
        auto callback = std::move(s.onUpdate);
        Invoke(s, callback, "update");
        if (!s.dead && !s.onUpdate) s.onUpdate = std::move(callback);  // unless it set a new one
    }
    if (s.dead) return;  // the callback stopped it
    // The update callback may have destroyed the target; the tween then ends without calling
    // onComplete.
    if (s.hasTarget && !s.target.Get()) return Release(s, false);
    if (done) {
        // Taken out first because Release clears it. Releasing before the call means the callback
        // sees this tween as inactive, and pausing the target from inside it no longer affects
        // this one.
        auto callback = std::move(s.onComplete);
        Release(s, false);
        if (callback) Invoke(s, callback, "complete");
    }
}

void Tweens::Invoke(const State& s, const Callback<void()>& callback, const char* what) {
    Guard(s, what, callback);
}

void Tweens::Fail(const State& s, const char* what, const char* why) {
    ++failures_;
    // The target may be gone by now: "?" stands for one that was lost, "(none)" for a tween made
    // without one.
    const Object* o = s.target.Get();
    spdlog::error("tween {} failed on '{}': {}", what,
                  o ? o->Path() : std::string(s.hasTarget ? "?" : "(none)"), why);
}

}  // namespace engine
