#pragma once
// Audio clip asset: mono PCM samples in [-1, 1] at a sample rate. A clip is either ready (made
// from samples) or deferred (made from a maker): a deferred clip knows its length at once and
// makes its samples the first time they are read, so a run that plays nothing aloud (headless,
// muted, no sound device) never pays for them.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

struct AudioClip {
  public:
    using Maker = std::function<std::vector<float>()>;

    AudioClip() = default;
    // A ready clip.
    AudioClip(int sampleRate, std::vector<float> samples);
    // A deferred clip of `frames` samples; `make` gives them (a different count is cut or padded
    // with silence, so the length never changes once known).
    AudioClip(int sampleRate, size_t frames, Maker make);

    std::string name;

    int sampleRate() const { return sampleRate_; }
    // Samples of the clip, made or not.
    size_t frames() const { return frames_; }
    // Seconds of sound (0 for an empty clip or a bad rate); never makes the samples.
    double length() const {
        return sampleRate_ > 0 ? static_cast<double>(frames_) / static_cast<double>(sampleRate_) : 0.0;
    }
    // The samples, made on the first call. Safe from any thread: one caller makes them, the
    // others wait. Copies of a clip share them.
    const std::vector<float>& samples() const;
    // Whether the samples exist yet (always for a ready clip).
    bool made() const;

  private:
    struct Data {
        std::once_flag once;
        Maker make;
        std::vector<float> samples;
        std::atomic<bool> made{false};
    };
    int sampleRate_ = 22050;
    size_t frames_ = 0;
    std::shared_ptr<Data> data_;  // null for an empty clip
};

}  // namespace engine
