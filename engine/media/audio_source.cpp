/*
 * Turns an object's sound settings into calls on the engine's audio device, which keeps the actual
 * play state under the source's id. Play remembers the settings it sent and estimates when the
 * source falls silent. LateFrame relies on both: it returns early once that time has passed, and
 * otherwise sends an update only when something differs. Enabling may start the clip, disabling
 * stops all sounds, and destruction releases the device's record. The listener component passes
 * its own pose on each late frame.
 */
#include "engine/media/audio_source.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace engine {
namespace {

// Ids start at 1 and are shared by all sources; the atomic counter keeps them distinct even when
// sources are created on several threads.
AudioSourceId NextSourceId() {
    static std::atomic<AudioSourceId> counter{0};
    return ++counter;
}

// A finite time far beyond any game clock, so a looping source works with the same max and
// comparison as a timed one.
constexpr double kForever = 1e300;

// The finite test comes first because clamp would let NaN through; NaN and infinities become
// silence.
float Volume(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

bool Same(const AudioVoiceSettings& a, const AudioVoiceSettings& b) {
    return a.volume == b.volume && a.loop == b.loop && a.positional == b.positional &&
           a.position == b.position;
}

}  // namespace

AudioSource::AudioSource() : id_(NextSourceId()) {}

// sent_ and busyUntil_ are left at their defaults, so the copy starts idle even if the original is
// sounding. Sharing the id would make both drive one device record.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip(other.clip),
      volume(other.volume),
      mute(other.mute),
      loop(other.loop),
      playOnWake(other.playOnWake),
      positional(other.positional),
      id_(NextSourceId()) {}

AudioVoiceSettings AudioSource::Settings() const {
    return {mute ? 0.0f : Volume(volume), loop, positional, transform().position()};
}

void AudioSource::Play() {
    if (!clip || !isActiveAndEnabled()) return;
    sent_ = Settings();
    AudioDeviceOf(engine()).Play(id_, clip, sent_);
    // The later end wins because one-shots survive a Play: with one ending at 12, a 1 s clip
    // played at 10 must leave the estimate at 12.
    busyUntil_ = std::max(busyUntil_, loop ? kForever : engine().time().now + clip->length());
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    if (!oneShot || !isActiveAndEnabled()) return;
    busyUntil_ = std::max(busyUntil_, engine().time().now + oneShot->length());
    AudioVoiceSettings s = Settings();
    // The scale is clamped before multiplying, so it can only soften: volume 0.5 with scale 0.5
    // gives 0.25, and with scale 2 stays 0.5.
    s.volume = Volume(s.volume * Volume(volumeScale));
    s.loop = false;
    AudioDeviceOf(engine()).PlayOneShot(id_, std::move(oneShot), s);
}

void AudioSource::Stop() {
    if (!live()) return;
    AudioDeviceOf(engine()).Stop(id_);
    // A time before the game's start makes LateFrame return at once until the next play.
    busyUntil_ = -1.0;
}

bool AudioSource::isPlaying() const {
    return live() && AudioDeviceOf(engine()).IsPlaying(id_);
}

void AudioSource::OnEnable() {
    if (playOnWake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::LateFrame() {
    // Volume, mute, loop and position changes reach a sounding source; idle ones cost nothing.
    if (engine().time().now > busyUntil_) return;
    const AudioVoiceSettings now = Settings();
    if (Same(now, sent_)) return;
    // Switching loop off allows a whole clip length from now, since the position within the clip
    // isn't known here; the source's own sound may end sooner.
    if (loop != sent_.loop)
        busyUntil_ = loop ? kForever : engine().time().now + (clip ? clip->length() : 0.0);
    sent_ = now;
    AudioDeviceOf(engine()).Update(id_, now);
}

void AudioSource::OnDestroy() {
    if (live()) AudioDeviceOf(engine()).Release(id_);
}

void AudioListener::LateFrame() {
    AudioDeviceOf(engine()).SetListener(transform().position(), transform().rotation());
}

namespace {
const Registration<AudioSource> kSource("AudioSource", [](auto& t) {
    t.Field("clip", &AudioSource::clip);
    t.Field("volume", &AudioSource::volume);
    t.Field("mute", &AudioSource::mute);
    t.Field("loop", &AudioSource::loop);
    t.Field("playOnWake", &AudioSource::playOnWake);
    t.Field("positional", &AudioSource::positional);
    t.Operation("Play", &AudioSource::Play);
    t.Operation("Stop", &AudioSource::Stop);
});
const Registration<AudioListener> kListener("AudioListener");
}  // namespace

}  // namespace engine
