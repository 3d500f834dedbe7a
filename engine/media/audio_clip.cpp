/*
 * Holds samples that are either given at construction or made on the first read. Copies share one
 * data block, whose once guard and atomic flag let several threads read while one runs the maker.
 */
#include "engine/media/audio_clip.h"

namespace engine {

AudioClip::AudioClip(int sampleRate, std::vector<float> samples)
    : sampleRate_(sampleRate), frames_(samples.size()), data_(std::make_shared<Data>()) {
    data_->samples = std::move(samples);
    data_->made = true;
}

AudioClip::AudioClip(int sampleRate, size_t frames, Maker make)
    : sampleRate_(sampleRate), frames_(frames), data_(std::make_shared<Data>()) {
    data_->make = std::move(make);
    // Without a maker the clip is silence of the stated length.
    if (!data_->make) {
        data_->samples.assign(frames_, 0.0f);
        data_->made = true;
    }
}

const std::vector<float>& AudioClip::samples() const {
    static const std::vector<float> kNone;
    if (!data_) return kNone;
    if (data_->made.load(std::memory_order_acquire)) return data_->samples;
    // A maker that throws leaves the flag unset, so the next read tries again.
    std::call_once(data_->once, [d = data_.get(), frames = frames_] {
        std::vector<float> made = d->make();
        // Pads or cuts the result to the frame count fixed at construction.
        made.resize(frames, 0.0f);
        d->samples = std::move(made);
        d->make = nullptr;  // what it captured is no longer needed
        // Set last, so a reader that sees the flag also sees the finished samples.
        d->made.store(true, std::memory_order_release);
    });
    return data_->samples;
}

bool AudioClip::made() const {
    return !data_ || data_->made.load(std::memory_order_acquire);
}

}  // namespace engine
