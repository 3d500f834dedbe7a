#pragma once
// Audio clip asset: mono PCM samples in [-1, 1] at a sample rate.
#include <string>
#include <vector>

namespace engine {

struct AudioClip {
    std::string name;
    int sampleRate = 22050;
    std::vector<float> samples;

    // Seconds of sound (0 for an empty clip or a bad rate).
    double length() const {
        return sampleRate > 0 ? static_cast<double>(samples.size()) / static_cast<double>(sampleRate) : 0.0;
    }
};

}  // namespace engine
