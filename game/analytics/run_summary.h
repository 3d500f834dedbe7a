#pragma once
// What happened in a run, per level attempt, for testers and tests (`--summary FILE`). It is a
// service on the engine: the program sets one when asked for a summary, and code that counts
// something calls CountInRun, which does nothing when no summary is kept.
//
//   CountInRun(engine(), "launches", "Arrow");      // keyed count: "launches": {"Arrow": 1}
//   CountInRun(engine(), "hitsTaken");              // plain count: "hitsTaken": 1
//
// The weapon shop counts "purchases" and "selections" by weapon, the coins a purchase took as
// "coinsSpent", and each purchase's balance before and after as a key of "purchaseBalances"
// ("Grenade: 120 -> 20": 1).
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/analytics/frame_stats.h"

namespace engine {
class Engine;
}

namespace game {

class RunSummary {
  public:
    struct Attempt {
        std::string level;
        int number = 0;
        std::string result = "unfinished";  // "complete", "game over" or "unfinished"
        double startedAt = 0.0;
        double endedAt = -1.0;  // < 0 while the attempt runs
        std::map<std::string, int64_t, std::less<>> counts;
        std::map<std::string, std::map<std::string, int64_t, std::less<>>, std::less<>> keyed;
    };

    // A new attempt of a level (at its load); the one before it stays as it ended.
    void BeginAttempt(std::string level, int number, double now);
    // The running attempt's result; later ends of the same attempt are ignored.
    void EndAttempt(std::string_view result, double now);
    // Counts go to the running attempt; before the first one they are kept apart as "outside".
    void Add(std::string_view counter, int64_t n = 1);
    void Add(std::string_view group, std::string_view key, int64_t n = 1);
    // A whole section of the summary's top level (frame statistics and the like).
    void SetSection(std::string name, nlohmann::json value) { sections_[std::move(name)] = std::move(value); }

    // The wall time of the run's frames: the program adds one sample per frame.
    FrameStats& frameTimes() { return frameTimes_; }

    const std::vector<Attempt>& attempts() const { return attempts_; }
    // {"attempts": [...], "totals": {...}, "frameTimes": {...} once a frame was timed, sections...};
    // `now` closes the seconds of a running attempt.
    nlohmann::json ToJson(double now) const;

  private:
    Attempt& Current();
    std::vector<Attempt> attempts_;
    Attempt outside_;
    bool hasOutside_ = false;
    std::map<std::string, nlohmann::json> sections_;
    FrameStats frameTimes_;
};

// Counts into the engine's run summary, if one is kept.
void CountInRun(engine::Engine& engine, std::string_view counter, int64_t n = 1);
void CountInRun(engine::Engine& engine, std::string_view group, std::string_view key, int64_t n = 1);

}  // namespace game
