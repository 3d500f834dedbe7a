/*
 * Stands in for real sound by bookkeeping alone: each play stamps a voice with the clock's time,
 * and queries compare that stamp plus the clip's length with the present. No step runs when a
 * sound ends; it is simply judged finished the next time someone asks. Records are keyed by source
 * id, appear with the first play and stay until Release. AudioDeviceOf hands out the engine's
 * registered device, or installs this silent one on first need.
 */
#include "engine/media/audio_device.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace engine {
namespace {
// A record's block (about 100 bytes), its share of the bucket array and of the pool's chunks,
// which grow by doubling.
constexpr size_t kBytesPerSource = 256;
}  // namespace

// The arena starts with 8192 * 256 bytes, 2 MiB, and reserving the buckets here spares a rehash
// until more than kSourcesAhead sources exist.
NullAudioDevice::NullAudioDevice(std::function<double()> clock)
    : clock_(std::move(clock)), arena_(kSourcesAhead * kBytesPerSource) {
    sources_.reserve(kSourcesAhead);
}

void NullAudioDevice::Play(AudioSourceId source, std::shared_ptr<const AudioClip> clip,
                           const AudioVoiceSettings& s) {
    Source& src = sources_[source];
    src.hasVoice = true;
    src.voice = Voice{std::move(clip), s, clock_()};
    ++plays_;
}

void NullAudioDevice::PlayOneShot(AudioSourceId source, std::shared_ptr<const AudioClip> clip,
                                  const AudioVoiceSettings& s) {
    Source& src = sources_[source];
    const double now = clock_();
    // Finished one-shots are dropped only when another is added, so the list holds little beyond
    // what overlaps. Forcing loop off below makes sure each one can expire.
    std::erase_if(src.oneShots, [now](const Voice& v) { return !v.Playing(now); });
    AudioVoiceSettings once = s;
    once.loop = false;
    src.oneShots.push_back(Voice{std::move(clip), once, now});
    ++plays_;
}

void NullAudioDevice::Stop(AudioSourceId source) {
    auto it = sources_.find(source);
    if (it == sources_.end()) return;
    // Only the flag is cleared: the old voice keeps its share of the clip until the next Play or
    // Release.
    it->second.hasVoice = false;
    it->second.oneShots.clear();
}

bool NullAudioDevice::IsPlaying(AudioSourceId source) const {
    const Voice* v = Current(source);
    return v && v->Playing(clock_());
}

void NullAudioDevice::Update(AudioSourceId source, const AudioVoiceSettings& s) {
    auto it = sources_.find(source);
    if (it == sources_.end()) return;
    // The start time stays, so a 2 s clip started at 10 whose loop is switched off at 15 counts as
    // finished at once. One-shots don't take the loop flag, or they would never end.
    it->second.voice.settings = s;
    for (Voice& v : it->second.oneShots) {
        v.settings.volume = s.volume;
        v.settings.position = s.position;
    }
}

void NullAudioDevice::Release(AudioSourceId source) {
    sources_.erase(source);
}

void NullAudioDevice::SetListener(const glm::vec3& position, const glm::quat&) {
    listener_ = position;
}

const NullAudioDevice::Voice* NullAudioDevice::Current(AudioSourceId source) const {
    auto it = sources_.find(source);
    return it != sources_.end() && it->second.hasVoice ? &it->second.voice : nullptr;
}

size_t NullAudioDevice::OneShotsPlaying(AudioSourceId source) const {
    auto it = sources_.find(source);
    if (it == sources_.end()) return 0;
    const double now = clock_();
    return static_cast<size_t>(std::count_if(it->second.oneShots.begin(), it->second.oneShots.end(),
                                             [now](const Voice& v) { return v.Playing(now); }));
}

AudioDevice& AudioDeviceOf(Engine& engine) {
    if (AudioDevice* device = engine.services().Find<AudioDevice>()) return *device;
    // The clock reads through this pointer at every call, so the engine's time must outlive the
    // device's use of it.
    const GameTime* time = &engine.time();
    return engine.services().Set<AudioDevice>(
        std::make_shared<NullAudioDevice>([time] { return time->now; }));
}

}  // namespace engine
