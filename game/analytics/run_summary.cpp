/*
 * Gathers named counts per level attempt and turns them into one JSON report. Both Add overloads
 * write to whatever Current picks: the latest attempt, or the outside record before the first one.
 * ToJson changes nothing stored, so it can be called in the middle of a run.
 */
#include "game/analytics/run_summary.h"

#include "engine/core/engine.h"

namespace game {
namespace {

void AddTo(std::map<std::string, int64_t, std::less<>>& map, std::string_view key, int64_t n) {
    auto it = map.find(key);
    // The transparent comparator finds a string_view directly, so a string is built only for a new
    // key.
    if (it == map.end()) it = map.emplace(std::string(key), 0).first;
    it->second += n;
}

nlohmann::json CountsJson(const RunSummary::Attempt& a) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [name, n] : a.counts) out[name] = n;
    for (const auto& [group, keys] : a.keyed) {
        nlohmann::json g = nlohmann::json::object();
        for (const auto& [key, n] : keys) g[key] = n;
        // Groups are written after plain counts, so a group with the same name as a counter
        // replaces it.
        out[group] = std::move(g);
    }
    return out;
}

void SumInto(RunSummary::Attempt& total, const RunSummary::Attempt& a) {
    for (const auto& [name, n] : a.counts) AddTo(total.counts, name, n);
    for (const auto& [group, keys] : a.keyed)
        for (const auto& [key, n] : keys) AddTo(total.keyed[group], key, n);
}

}  // namespace

void RunSummary::BeginAttempt(std::string level, int number, double now) {
    Attempt a;
    a.level = std::move(level);
    a.number = number;
    a.startedAt = now;
    attempts_.push_back(std::move(a));
}

void RunSummary::EndAttempt(std::string_view result, double now) {
    // A non-negative end time marks an attempt as closed, so the first result stands.
    if (attempts_.empty() || attempts_.back().endedAt >= 0.0) return;
    attempts_.back().result = std::string(result);
    attempts_.back().endedAt = now;
}

// The reference may dangle after the next BeginAttempt, which can reallocate the list. An ended
// attempt still receives counts until another begins.
RunSummary::Attempt& RunSummary::Current() {
    if (attempts_.empty()) {
        hasOutside_ = true;
        return outside_;
    }
    return attempts_.back();
}

void RunSummary::Add(std::string_view counter, int64_t n) {
    AddTo(Current().counts, counter, n);
}

void RunSummary::Add(std::string_view group, std::string_view key, int64_t n) {
    Attempt& a = Current();
    auto it = a.keyed.find(group);
    if (it == a.keyed.end())
        it = a.keyed.emplace(std::string(group), std::map<std::string, int64_t, std::less<>>{}).first;
    AddTo(it->second, key, n);
}

nlohmann::json RunSummary::ToJson(double now) const {
    nlohmann::json attempts = nlohmann::json::array();
    Attempt total;
    double seconds = 0.0;
    std::map<std::string, int64_t> results;
    for (const Attempt& a : attempts_) {
        nlohmann::json j = CountsJson(a);
        j["level"] = a.level;
        j["number"] = a.number;
        j["result"] = a.result;
        // An attempt begun at 12 and still running when now is 20 reports 8 seconds.
        const double s = (a.endedAt >= 0.0 ? a.endedAt : now) - a.startedAt;
        j["seconds"] = s;
        seconds += s;
        results[a.result] += 1;
        attempts.push_back(std::move(j));
        SumInto(total, a);
    }
    // Outside counts join the totals but add no attempt, result or seconds.
    if (hasOutside_) SumInto(total, outside_);
    nlohmann::json totals = CountsJson(total);
    totals["attempts"] = attempts_.size();
    totals["seconds"] = seconds;
    totals["results"] = results;
    nlohmann::json out = {{"attempts", std::move(attempts)}, {"totals", std::move(totals)}};
    if (hasOutside_) out["outside"] = CountsJson(outside_);
    if (frameTimes_.count() > 0) out["frameTimes"] = frameTimes_.ToJson();
    // Sections are written last, so one named like a built-in key replaces it.
    for (const auto& [name, value] : sections_) out[name] = value;
    return out;
}

void CountInRun(engine::Engine& engine, std::string_view counter, int64_t n) {
    if (RunSummary* s = engine.services().Find<RunSummary>()) s->Add(counter, n);
}

void CountInRun(engine::Engine& engine, std::string_view group, std::string_view key, int64_t n) {
    if (RunSummary* s = engine.services().Find<RunSummary>()) s->Add(group, key, n);
}

}  // namespace game
