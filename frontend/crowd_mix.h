#pragma once
// Keeps crowds of one sound from clipping: when copies of the same clip pile up (a stream of a
// hundred arrows a second hitting), each new copy starts quieter, so the crowd's level grows like
// the square root of its size instead of with it, and past a few copies the oldest gives way.
#include <cstddef>
#include <deque>
#include <unordered_map>

namespace frontend {

class CrowdMix {
  public:
    // Copies of one clip that may sound together.
    static constexpr size_t kMaxCopies = 6;

    struct Start {
        float gain = 1.0f;      // times the copy's own volume
        size_t stopOldest = 0;  // copies of the clip to stop first, oldest first
    };

    // A copy of `clip`, `seconds` long, starting at `now` (seconds on any steady clock).
    Start Begin(const void* clip, double seconds, double now);
    // Copies of `clip` still sounding at `now`.
    size_t Sounding(const void* clip, double now);

  private:
    void Forget(std::deque<double>& ends, double now);
    std::unordered_map<const void*, std::deque<double>> ends_;  // per clip, end times in start order
};

}  // namespace frontend
