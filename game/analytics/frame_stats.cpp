/*
 * Keeps frame costs as milliseconds in four parallel lists that grow together, and works out
 * percentiles only when ToJson asks, on sorted copies that leave the recorded order alone.
 */
#include "game/analytics/frame_stats.h"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

// The nearest-rank percentile of sorted samples.
float Rank(const std::vector<float>& sorted, double p) {
    if (sorted.empty()) return 0.0f;
    const auto n = static_cast<double>(sorted.size());
    // Of 10 samples, p95 gives ceil(9.5) = 10, the last one. The lower bound of 1 keeps the index
    // from wrapping below zero.
    const auto rank = static_cast<size_t>(std::max(1.0, std::ceil(p / 100.0 * n)));
    return sorted[std::min(rank, sorted.size()) - 1];
}

nlohmann::json Distribution(std::vector<float> samples) {
    std::sort(samples.begin(), samples.end());
    return {{"p50", Rank(samples, 50)},
            {"p95", Rank(samples, 95)},
            {"p99", Rank(samples, 99)},
            {"max", samples.empty() ? 0.0f : samples.back()}};
}

float Ms(double seconds) {
    // NaN and infinity become 0, since NaN has no place in a sorted order.
    return std::isfinite(seconds) ? static_cast<float>(std::max(0.0, seconds) * 1000.0) : 0.0f;
}

}  // namespace

FrameStats::FrameStats(size_t frames) {
    for (auto* list : {&physics_, &game_, &drawing_, &total_}) list->reserve(frames);
}

void FrameStats::Add(double physics, double frame, double drawing) {
    const float p = Ms(physics);
    // Physics longer than its frame leaves a game share of 0, not a negative one.
    const float g = std::max(0.0f, Ms(frame) - p);
    const float d = Ms(drawing);
    physics_.push_back(p);
    game_.push_back(g);
    drawing_.push_back(d);
    total_.push_back(p + g + d);
}

nlohmann::json FrameStats::ToJson() const {
    return {{"frames", physics_.size()},
            {"physics", Distribution(physics_)},
            {"game", Distribution(game_)},
            {"drawing", Distribution(drawing_)},
            {"total", Distribution(total_)}};
}

}  // namespace game
