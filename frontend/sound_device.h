#pragma once
// The engine's audio device on OpenAL: one AL source per source id plus its one-shots, clips
// uploaded once as 16-bit buffers, the listener at the camera.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/media/audio_device.h"
#include "frontend/crowd_mix.h"

namespace frontend {

class OpenAlDevice final : public engine::AudioDevice {
  public:
    // nullptr with the reason in `error` when no device or context can be opened.
    static std::unique_ptr<OpenAlDevice> Open(std::string& error);
    ~OpenAlDevice() override;

    void Play(engine::AudioSourceId source, std::shared_ptr<const engine::AudioClip> clip,
              const engine::AudioVoiceSettings& s) override;
    void PlayOneShot(engine::AudioSourceId source, std::shared_ptr<const engine::AudioClip> clip,
                     const engine::AudioVoiceSettings& s) override;
    void Stop(engine::AudioSourceId source) override;
    bool IsPlaying(engine::AudioSourceId source) const override;
    void Update(engine::AudioSourceId source, const engine::AudioVoiceSettings& s) override;
    void Release(engine::AudioSourceId source) override;
    void SetListener(const glm::vec3& position, const glm::quat& rotation) override;
    // The gain of everything heard, 0 to 1 (the player's volume; 0 while paused).
    void SetMasterVolume(float volume);

    const std::string& deviceName() const { return name_; }

  private:
    struct Voice {
        unsigned al = 0;
        std::shared_ptr<const engine::AudioClip> clip;  // kept while it sounds
        float crowd = 1.0f;                             // the crowd mix's share of the volume
        double started = 0.0;
    };
    struct Source {
        Voice main;
        std::vector<Voice> oneShots;
    };
    OpenAlDevice() = default;
    unsigned BufferFor(const std::shared_ptr<const engine::AudioClip>& clip);
    unsigned TakeVoice();
    void GiveBack(Voice& voice);
    void Apply(const Voice& voice, const engine::AudioVoiceSettings& s) const;
    // Makes room for one more copy of the clip: the oldest copies past the crowd's size stop.
    void StopOldestCopies(const engine::AudioClip* clip, size_t count);
    void Start(Voice& voice, std::shared_ptr<const engine::AudioClip> clip,
               const engine::AudioVoiceSettings& s);
    void Sweep();

    void* device_ = nullptr;
    void* context_ = nullptr;
    std::string name_;
    std::unordered_map<engine::AudioSourceId, Source> sources_;
    struct Buffer {
        std::weak_ptr<const engine::AudioClip> clip;
        unsigned al = 0;
    };
    std::unordered_map<const engine::AudioClip*, Buffer> buffers_;
    std::vector<unsigned> freeVoices_;
    size_t voicesMade_ = 0;
    unsigned calls_ = 0;
    CrowdMix crowd_;
};

}  // namespace frontend
