#pragma once
// A handle to one tween, for setting its options in a chain right after it was made:
//   tweens.MoveTo(obj, to, 0.5f).SetEase(Ease::BackIn).SetDelay(0.2f).OnComplete(f);
// The handle is weak: once the tween has ended (completed, paused, killed, target destroyed)
// every call on it does nothing, so keeping one around is always safe.
#include <memory>

#include "engine/tween/callback.h"
#include "engine/tween/ease.h"

namespace engine {

// Restart jumps back to the start for each pass; Yoyo plays every other pass backwards.
enum class LoopKind : int { Restart = 0, Yoyo = 1 };

// Authored as "restart" or "yoyo" (or 0 and 1).
template <>
struct FieldTraits<LoopKind> {
    static constexpr bool kHasReferences = false;
    static void Load(const nlohmann::json& j, LoopKind& v, FieldReader& r) {
        if (j == "restart" || j == 0)
            v = LoopKind::Restart;
        else if (j == "yoyo" || j == 1)
            v = LoopKind::Yoyo;
        else
            r.Fail(R"(expected "restart" or "yoyo")");
    }
};

namespace detail {
struct TweenState;
}

class Tween {
  public:
    Tween() = default;
    explicit Tween(std::weak_ptr<detail::TweenState> state) : state_(std::move(state)) {}

    // Ease of every pass; an invalid value is logged and read as linear.
    Tween SetEase(Ease ease);
    // Waits this many seconds of game time before starting; only before it has started.
    Tween SetDelay(float seconds);
    // Total number of passes (-1 or any negative: endless; 0 reads as 1) and how each pass begins.
    Tween SetLoops(int count, LoopKind kind = LoopKind::Restart);
    // Reads the duration argument as units (degrees for rotations) per second; only before start.
    Tween SetSpeedBased(bool speedBased = true);
    // Called after every step that changed the value.
    Tween OnUpdate(Callback<void()> callback);
    // Called once, after the last pass reached its end value; never for endless or stopped tweens.
    Tween OnComplete(Callback<void()> callback);

    // True while the tween waits or runs.
    bool IsActive() const;
    // Ends it where it is, with no callback.
    void Kill();

  private:
    std::weak_ptr<detail::TweenState> state_;
};

}  // namespace engine
