/*
 * Writes chained options into the shared state that Tweens steps. Each call locks the weak
 * pointer, skips a dead state, and returns a copy of the handle, so a chain carries on either way.
 * Delay and speed mode are also refused after the start, since Step has used them by then; ease,
 * loops and callbacks are reread while the tween runs.
 */
#include "engine/tween/tween.h"

#include <cmath>

#include "engine/tween/tweens.h"

namespace engine {

Tween Tween::SetEase(Ease ease) {
    if (auto s = state_.lock(); s && !s->dead) {
        if (!IsValidEase(ease)) {
            s->owner->BadArgument("unknown ease; using linear");
            ease = Ease::Linear;
        }
        s->ease = ease;
    }
    return *this;
}

Tween Tween::SetDelay(float seconds) {
    if (auto s = state_.lock(); s && !s->dead && !s->started) {
        if (!std::isfinite(seconds) || seconds < 0.0f) {
            s->owner->BadArgument("a delay must be a number of seconds, at least 0; using 0");
            seconds = 0.0f;
        }
        s->delayLeft = seconds;
    }
    return *this;
}

Tween Tween::SetLoops(int count, LoopKind kind) {
    if (auto s = state_.lock(); s && !s->dead) {
        if (kind != LoopKind::Restart && kind != LoopKind::Yoyo) {
            s->owner->BadArgument("unknown loop kind; using restart");
            kind = LoopKind::Restart;
        }
        // Stores -3 as -1, 0 as 1 and 4 as 4; Step takes a negative count as endless.
        s->loops = count < 0 ? -1 : std::max(count, 1);
        s->loopKind = kind;
    }
    return *this;
}

Tween Tween::SetSpeedBased(bool speedBased) {
    if (auto s = state_.lock(); s && !s->dead && !s->started) s->speedBased = speedBased;
    return *this;
}

Tween Tween::OnUpdate(Callback<void()> callback) {
    if (auto s = state_.lock(); s && !s->dead) s->onUpdate = std::move(callback);
    return *this;
}

Tween Tween::OnComplete(Callback<void()> callback) {
    if (auto s = state_.lock(); s && !s->dead) s->onComplete = std::move(callback);
    return *this;
}

bool Tween::IsActive() const {
    auto s = state_.lock();
    return s && !s->dead;
}

void Tween::Kill() {
    // Passing true marks an early stop, so a track that has begun gets its Stop call.
    if (auto s = state_.lock(); s && !s->dead) s->owner->Release(*s, true);
}

}  // namespace engine
