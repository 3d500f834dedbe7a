/*
 * Tracks when the copies of each clip will end, and derives a new copy's gain and the number to
 * stop from how many are left.
 */
#include "frontend/crowd_mix.h"

#include <algorithm>
#include <cmath>

namespace frontend {

void CrowdMix::Forget(std::deque<double>& ends, double now) {
    std::erase_if(ends, [now](double end) { return end <= now; });
}

CrowdMix::Start CrowdMix::Begin(const void* clip, double seconds, double now) {
    std::deque<double>& ends = ends_[clip];
    Forget(ends, now);
    Start s;
    while (ends.size() >= kMaxCopies) {
        ends.pop_front();
        ++s.stopOldest;
    }
    // The new copy counts itself: with two sounding it gets 1/sqrt(3), about 0.58; with six, one
    // is dropped and it gets 1/sqrt(6), about 0.41.
    s.gain = 1.0f / std::sqrt(static_cast<float>(ends.size() + 1));
    ends.push_back(now + std::max(seconds, 0.0));
    if (ends_.size() > 256)  // clips heard once long ago leave the table
        std::erase_if(ends_, [now](auto& entry) {
            return std::all_of(entry.second.begin(), entry.second.end(),
                               [now](double e) { return e <= now; });
        });
    return s;
}

size_t CrowdMix::Sounding(const void* clip, double now) {
    auto it = ends_.find(clip);
    if (it == ends_.end()) return 0;
    Forget(it->second, now);
    return it->second.size();
}

}  // namespace frontend
