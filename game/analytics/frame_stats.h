#pragma once
// Where the wall time of a run's frames went: physics, the rest of the game's frame, and
// drawing, each as a distribution (p50, p95, p99, max in milliseconds), for the run summary.
#include <cstddef>
#include <vector>

#include <nlohmann/json.hpp>

namespace game {

class FrameStats {
  public:
    // Room for `frames` samples up front, so recording allocates nothing until then.
    explicit FrameStats(size_t frames = 60 * 60 * 10);

    // One frame's costs in seconds; the game's share is the frame less its physics.
    void Add(double physics, double frame, double drawing);
    size_t count() const { return physics_.size(); }

    // {"frames": N, "physics": {...}, "game": {...}, "drawing": {...}, "total": {...}}, each
    // {"p50", "p95", "p99", "max"} in ms (nearest rank); zeros when nothing was recorded.
    nlohmann::json ToJson() const;

  private:
    std::vector<float> physics_, game_, drawing_, total_;  // ms
};

}  // namespace game
