#pragma once
// A sound source on an object: plays clips through the engine's audio device from the object's
// position. Its play state comes from the device (the null device's clock in tests).
#include <memory>

#include "engine/core/component.h"
#include "engine/media/audio_clip.h"
#include "engine/media/audio_device.h"

namespace engine {

class AudioSource : public Component {
  public:
    AudioSource();
    // A copy has the same settings under its own id and plays nothing.
    AudioSource(const AudioSource& other);

    std::shared_ptr<AudioClip> clip;
    float volume = 1.0f;  // 0 to 1
    // A muted source goes on playing silently.
    bool mute = false;
    bool loop = false;
    // Plays `clip` each time the source becomes active (when it has one).
    bool playOnWake = true;
    // Heard from its position (fading with distance) rather than everywhere alike.
    bool positional = true;

    // Plays `clip` from the start, cutting off what the source was playing; nothing without a
    // clip or while the source is inactive or disabled.
    void Play();
    // Plays a clip over whatever the source plays, at `volumeScale` times its volume (not while
    // inactive or disabled).
    void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1.0f);
    // Stops the source's sounds, one-shots included.
    void Stop();
    bool isPlaying() const;
    AudioSourceId id() const { return id_; }

    void OnEnable() override;
    void OnDisable() override;
    void LateFrame() override;
    void OnDestroy() override;

  private:
    AudioVoiceSettings Settings() const;
    AudioSourceId id_;
    AudioVoiceSettings sent_;  // what the device last heard, to send changes only
    double busyUntil_ = -1.0;  // game time after which nothing of this source can still sound
};

// Places the device's listener at its object each late frame (put it on the camera).
class AudioListener : public Component {
  public:
    void LateFrame() override;
};

}  // namespace engine
