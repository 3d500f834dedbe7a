#pragma once
// The sound device behind the audio sources: plays clips per source id, answers whether a
// source is playing and where the listener is. The frontend provides a real one; without one
// the null device below keeps the same answers by the game clock (tests always use it).
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/media/audio_clip.h"

namespace engine {

class Engine;

using AudioSourceId = uint64_t;

// How a source sounds now; sent with each play and whenever it changes while playing.
struct AudioVoiceSettings {
    float volume = 1.0f;  // already 0 when muted, kept within [0, 1]
    bool loop = false;
    bool positional = true;
    glm::vec3 position{0.0f};
};

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;
    // Starts the clip from its beginning as the source's sound, cutting off the one before.
    virtual void Play(AudioSourceId source, std::shared_ptr<const AudioClip> clip,
                      const AudioVoiceSettings& s) = 0;
    // Adds an overlapping, non-looping sound on the source; Play does not cut it off, Stop does.
    virtual void PlayOneShot(AudioSourceId source, std::shared_ptr<const AudioClip> clip,
                             const AudioVoiceSettings& s) = 0;
    // Stops every sound of the source.
    virtual void Stop(AudioSourceId source) = 0;
    // Whether the source's own sound (not its one-shots) is still playing.
    virtual bool IsPlaying(AudioSourceId source) const = 0;
    // New volume, loop flag or position for the source's sounds.
    virtual void Update(AudioSourceId source, const AudioVoiceSettings& s) = 0;
    // The source is gone: stop and forget it.
    virtual void Release(AudioSourceId source) = 0;
    virtual void SetListener(const glm::vec3& position, const glm::quat& rotation) = 0;
};

// Plays nothing; a sound counts as playing until its clip's length of game time has passed
// (for ever when looping). It records what it was asked, for tests.
//
// A source's record is made on its first play and kept until the source is released. Pooled
// objects' sources first play at any time in a game, so the records' memory is a pool of blocks
// over one arena taken with the device, room for kSourcesAhead sources at once: a released
// source's block goes to the next new one, and a first play takes nothing from the heap.
class NullAudioDevice : public AudioDevice {
  public:
    // Pools of a thousand projectiles with a source or two each, a level's breakable pieces and
    // enemies: a few thousand sources. More still work; the arena then grows.
    static constexpr size_t kSourcesAhead = 8192;

    // `clock` gives the current game time in seconds.
    explicit NullAudioDevice(std::function<double()> clock);

    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        AudioVoiceSettings settings;
        double start = 0.0;
        bool Playing(double now) const {
            return settings.loop || now < start + (clip ? clip->length() : 0.0);
        }
    };

    void Play(AudioSourceId source, std::shared_ptr<const AudioClip> clip,
              const AudioVoiceSettings& s) override;
    void PlayOneShot(AudioSourceId source, std::shared_ptr<const AudioClip> clip,
                     const AudioVoiceSettings& s) override;
    void Stop(AudioSourceId source) override;
    bool IsPlaying(AudioSourceId source) const override;
    void Update(AudioSourceId source, const AudioVoiceSettings& s) override;
    void Release(AudioSourceId source) override;
    void SetListener(const glm::vec3& position, const glm::quat& rotation) override;

    // The source's own sound as last played (nullptr when never played or stopped).
    const Voice* Current(AudioSourceId source) const;
    // One-shots of the source still playing now.
    size_t OneShotsPlaying(AudioSourceId source) const;
    // Plays started so far, one-shots included.
    uint64_t playCount() const { return plays_; }
    glm::vec3 listenerPosition() const { return listener_; }

  private:
    struct Source {
        bool hasVoice = false;
        Voice voice;
        std::vector<Voice> oneShots;
    };
    std::function<double()> clock_;
    // Declared in this order so that the records go before the memory under them.
    std::pmr::monotonic_buffer_resource arena_;
    std::pmr::unsynchronized_pool_resource blocks_{&arena_};
    std::pmr::unordered_map<AudioSourceId, Source> sources_{&blocks_};
    glm::vec3 listener_{0.0f};
    uint64_t plays_ = 0;
};

// The engine's audio device; installs a null device on the engine's game clock when none is set.
AudioDevice& AudioDeviceOf(Engine& engine);

}  // namespace engine
