/*
 * Tests audio sources, the devices that play them and the synthesised clips. The first group
 * drives a whole engine: a source's calls and frame updates reach the engine's audio device, where
 * the tests look at the resulting voice, and time passes by running frames. The synth tests work
 * on clips alone, and the last group calls a null device directly with a clock set by hand.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/content/assets.h"
#include "engine/core/engine.h"
#include "engine/media/audio_source.h"
#include "engine/media/synth.h"

namespace {

using engine::AudioSource;
using engine::NullAudioDevice;

// The clip is silent and runs at 1000 samples a second, so Clip(0.5) holds 500 samples and lasts
// half a second.
std::shared_ptr<engine::AudioClip> Clip(double seconds) {
    return std::make_shared<engine::AudioClip>(1000,
                                               std::vector<float>(static_cast<size_t>(seconds * 1000.0)));
}

class MediaAudio : public ::testing::Test {
  protected:
    // The object is switched off before the component is added, so a source asked for as inactive
    // has never been on an active object.
    AudioSource& Source(bool active = true) {
        auto& o = engine.CreateObject("speaker");
        o.SetActive(active);
        return o.AddComponent<AudioSource>();
    }
    // The cast throws std::bad_cast if the engine has another kind of device, so a test that
    // installs its own must not call this afterwards.
    NullAudioDevice& Device() { return dynamic_cast<NullAudioDevice&>(engine::AudioDeviceOf(engine)); }
    // Stops at the first frame on or past the target, so it may overshoot by part of a frame; the
    // tests leave a margin for that. The 1e-9 keeps rounding in the summed frame times from
    // costing one more frame.
    void RunFor(double seconds) {
        const double until = engine.time().now + seconds;
        while (engine.time().now + 1e-9 < until) engine.RunFrame();
    }
    engine::Engine engine;
};

TEST_F(MediaAudio, PlaysUntilTheClipLengthPassesAndPlayRestarts) {
    AudioSource& s = Source();
    s.clip = Clip(0.5);
    s.volume = 0.25f;
    EXPECT_FALSE(s.isPlaying());
    s.Play();
    EXPECT_TRUE(s.isPlaying());
    const NullAudioDevice::Voice* v = Device().Current(s.id());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->clip, s.clip);
    EXPECT_FLOAT_EQ(v->settings.volume, 0.25f);

    RunFor(0.3);
    EXPECT_TRUE(s.isPlaying());
    // The first play would end at 0.5 s. Restarted at 0.3 s it ends at 0.8 s, so it still sounds
    // at 0.7 s and is over at 0.81 s.
    s.Play();  // from the start again: 0.5 s more
    RunFor(0.4);
    EXPECT_TRUE(s.isPlaying());
    RunFor(0.11);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(Device().playCount(), 2u);
}

TEST_F(MediaAudio, LoopsPlayUntilStoppedAndSourcesWithoutClipsPlayNothing) {
    AudioSource& s = Source();
    // Without a clip the call must not even reach the device, hence the play count of zero.
    s.Play();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(Device().playCount(), 0u);
    s.clip = Clip(0.1);
    s.loop = true;
    s.Play();
    // Twenty times the clip's length, so only looping can keep it going.
    RunFor(2.0);
    EXPECT_TRUE(s.isPlaying());
    s.Stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(Device().Current(s.id()), nullptr);
}

TEST_F(MediaAudio, VolumeIsKeptInRangeAndMuteSilencesWithoutStopping) {
    struct Case {
        float volume;
        bool mute;
        float heard;
    };
    // NaN has a row of its own because an ordinary clamp lets it through: every comparison with
    // NaN is false. The muted row is heard at 0 yet must still count as playing.
    for (const Case& c : {Case{2.0f, false, 1.0f}, Case{-1.0f, false, 0.0f}, Case{NAN, false, 0.0f},
                          Case{0.5f, true, 0.0f}, Case{0.5f, false, 0.5f}}) {
        AudioSource& s = Source();
        s.clip = Clip(1.0);
        s.volume = c.volume;
        s.mute = c.mute;
        s.Play();
        EXPECT_TRUE(s.isPlaying());
        EXPECT_FLOAT_EQ(Device().Current(s.id())->settings.volume, c.heard) << c.volume << " " << c.mute;
    }
}

TEST_F(MediaAudio, ChangesWhilePlayingReachTheDevice) {
    AudioSource& s = Source();
    s.clip = Clip(1.0);
    s.Play();
    s.transform().localPosition = {3, 4, 5};
    s.volume = 0.5f;
    // Changed fields are handed to a voice that is already playing during the frame, so one has to
    // run before the device is looked at.
    engine.RunFrame();
    const auto& settings = Device().Current(s.id())->settings;
    EXPECT_EQ(settings.position, glm::vec3(3, 4, 5));
    EXPECT_FLOAT_EQ(settings.volume, 0.5f);
    s.mute = true;
    engine.RunFrame();
    // The voice is looked up again rather than read through the earlier reference, so the check
    // does not depend on the device keeping it in place.
    EXPECT_FLOAT_EQ(Device().Current(s.id())->settings.volume, 0.0f);
}

TEST_F(MediaAudio, PlayOnWakeFollowsActivationAndInactiveSourcesStaySilent) {
    AudioSource& s = Source(false);
    s.clip = Clip(1.0);
    s.Play();
    EXPECT_FALSE(s.isPlaying()) << "an inactive source does not play";
    // No frame runs between switching the object and checking, so starting and stopping must
    // happen within SetActive itself.
    s.object().SetActive(true);
    EXPECT_TRUE(s.isPlaying()) << "plays on becoming active";
    s.object().SetActive(false);
    EXPECT_FALSE(s.isPlaying()) << "stops on becoming inactive";

    AudioSource& quiet = Source(false);
    quiet.clip = Clip(1.0);
    // Set while the object is still inactive, as activation is the moment the flag is consulted.
    quiet.playOnWake = false;
    quiet.object().SetActive(true);
    EXPECT_FALSE(quiet.isPlaying());
}

TEST_F(MediaAudio, OneShotsOverlapTheSourcesSoundUntilStopped) {
    AudioSource& s = Source();
    s.clip = Clip(1.0);
    s.volume = 0.8f;
    s.Play();
    s.PlayOneShot(Clip(0.2), 0.5f);
    s.PlayOneShot(Clip(0.2), 0.5f);
    EXPECT_EQ(Device().OneShotsPlaying(s.id()), 2u);
    s.Play();  // does not cut the one-shots
    EXPECT_EQ(Device().OneShotsPlaying(s.id()), 2u);
    // The 0.2 s one-shots are over after 0.25 s, while the source's own 1 s clip goes on.
    RunFor(0.25);
    EXPECT_EQ(Device().OneShotsPlaying(s.id()), 0u);
    EXPECT_TRUE(s.isPlaying());
    s.PlayOneShot(Clip(0.2));
    // Unlike Play, Stop also ends the one-shots, here one that has only just begun.
    s.Stop();
    EXPECT_EQ(Device().OneShotsPlaying(s.id()), 0u);
}

TEST_F(MediaAudio, CopiesHaveTheirOwnIdAndDestroyedSourcesAreReleased) {
    AudioSource& s = Source();
    s.clip = Clip(1.0);
    // Turned off before copying, so that waking up is no reason for the copy to play and the check
    // below is about the running sound not being carried over.
    s.playOnWake = false;
    s.Play();
    AudioSource& copy = *engine.Instantiate(s.object()).GetComponent<AudioSource>();
    EXPECT_NE(copy.id(), s.id());
    EXPECT_FALSE(copy.isPlaying());
    EXPECT_EQ(copy.clip, s.clip);
    // Kept in a local because the source itself may be gone once the frame after Destroy has run.
    const auto id = s.id();
    engine.Destroy(s.object());
    engine.RunFrame();
    EXPECT_EQ(Device().Current(id), nullptr);
}

// A device that only counts, standing in for the frontend's.
class CountingDevice : public engine::AudioDevice {
  public:
    int plays = 0;
    glm::vec3 listener{0.0f};
    void Play(engine::AudioSourceId, std::shared_ptr<const engine::AudioClip>,
              const engine::AudioVoiceSettings&) override {
        ++plays;
    }
    void PlayOneShot(engine::AudioSourceId, std::shared_ptr<const engine::AudioClip>,
                     const engine::AudioVoiceSettings&) override {}
    void Stop(engine::AudioSourceId) override {}
    // Ignores both the id and Stop: after the first Play it answers true for any source.
    bool IsPlaying(engine::AudioSourceId) const override { return plays > 0; }
    void Update(engine::AudioSourceId, const engine::AudioVoiceSettings&) override {}
    void Release(engine::AudioSourceId) override {}
    void SetListener(const glm::vec3& p, const glm::quat&) override { listener = p; }
};

TEST_F(MediaAudio, AnInstalledDeviceIsUsedAndTheListenerFollowsItsObject) {
    auto device = std::make_shared<CountingDevice>();
    engine.services().Set<engine::AudioDevice>(device);
    AudioSource& s = Source();
    s.clip = Clip(1.0);
    s.Play();
    EXPECT_EQ(device->plays, 1);
    EXPECT_TRUE(s.isPlaying());

    auto& ear = engine.CreateObject("camera").AddComponent<engine::AudioListener>();
    ear.transform().localPosition = {1, 2, 3};
    engine.RunFrame();
    EXPECT_EQ(device->listener, glm::vec3(1, 2, 3));
}

// A device that reads the samples of what it plays, as the frontend's does to upload a clip.
class ReadingDevice : public CountingDevice {
  public:
    void Play(engine::AudioSourceId id, std::shared_ptr<const engine::AudioClip> clip,
              const engine::AudioVoiceSettings& s) override {
        // The size is taken before the clip is moved on to the base class, which leaves this
        // pointer empty. Calling samples() is what makes a deferred clip.
        if (clip) read = clip->samples().size();
        CountingDevice::Play(id, std::move(clip), s);
    }
    size_t read = 0;
};

TEST_F(MediaAudio, ASoundIsSynthesisedOnlyWhenADeviceReadsIt) {
    AudioSource& s = Source();
    s.clip = engine::MakeSynthClip("synth:blast");
    ASSERT_NE(s.clip, nullptr);
    s.Play();
    s.PlayOneShot(engine::MakeSynthClip("synth:blast:2"));
    EXPECT_TRUE(s.isPlaying()) << "the length is known unmade";
    // Takes the length from the clip without reading samples, so even this wait must leave it
    // unmade.
    RunFor(s.clip->length() + 0.1);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_FALSE(s.clip->made()) << "the null device never reads a sample";

    auto device = std::make_shared<ReadingDevice>();
    // Swapped in under a source that already exists, so its next Play has to look the device up
    // anew.
    engine.services().Set<engine::AudioDevice>(device);
    s.Play();
    EXPECT_TRUE(s.clip->made());
    EXPECT_EQ(device->read, s.clip->frames());
    EXPECT_EQ(s.clip->samples(), engine::MakeSynthClip("synth:blast")->samples());
}

constexpr const char* kPresets[] = {"whoosh",   "swoosh", "arrow",       "blast",   "grenade", "hit",
                                    "arrowhit", "coin",   "chime",       "upgrade", "switch",  "click",
                                    "splash",   "break",  "groundbreak", "death"};

// Making a take later (after its recipe ran, after other takes were made) gives what making it
// at once gives: the deferred maker holds everything it needs.
TEST(MediaSynth, TakesAreMadeOnFirstReadAndMatchTakesMadeAtOnce) {
    engine::AssetLibrary assets;
    std::vector<std::shared_ptr<engine::AudioClip>> later;
    for (const char* name : kPresets)
        for (const std::string take : {"", ":3"}) {
            later.push_back(assets.Find<engine::AudioClip>(std::string("synth:") + name + take));
            ASSERT_NE(later.back(), nullptr);
            EXPECT_FALSE(later.back()->made()) << later.back()->name;
        }
    std::vector<std::vector<float>> atOnce;
    for (const auto& clip : later) {
        // Builds a second clip from the same name and makes it straight away, leaving the one in
        // the list untouched.
        atOnce.push_back(engine::MakeSynthClip(clip->name)->samples());
        EXPECT_FALSE(clip->made()) << clip->name << ": another clip of the same id made this one";
    }
    // Read only after all the others were made, so a maker that relied on state shared between
    // takes, or on locals of its recipe, would give different samples here.
    for (size_t i = 0; i < later.size(); ++i) {
        SCOPED_TRACE(later[i]->name);
        EXPECT_EQ(later[i]->samples(), atOnce[i]);
    }
}

TEST(MediaSynth, PresetClipsAreAudibleBoundedAndRepeatable) {
    for (const char* name : kPresets) {
        SCOPED_TRACE(name);
        const std::string id = std::string("synth:") + name;
        auto clip = engine::MakeSynthClip(id);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name, id);
        EXPECT_EQ(clip->sampleRate(), engine::kSynthSampleRate);
        EXPECT_GT(clip->length(), 0.02);
        EXPECT_LT(clip->length(), 3.0);
        float peak = 0.0f;
        for (float x : clip->samples()) {
            // Must come before the peak is updated: std::max(peak, NaN) returns peak, so a NaN
            // would otherwise go unnoticed.
            ASSERT_TRUE(std::isfinite(x));
            peak = std::max(peak, std::abs(x));
        }
        EXPECT_NEAR(peak, 0.9f, 0.01f);
        EXPECT_EQ(engine::MakeSynthClip(id)->samples(), clip->samples());
        EXPECT_NE(engine::MakeSynthClip(id + ":4")->samples(), clip->samples())
            << "a variant is another take";
    }
    // In turn: an unknown preset, an empty take, a take that is not a number, a three-digit take,
    // a missing prefix and an empty id.
    for (const char* bad :
         {"synth:nope", "synth:whoosh:", "synth:whoosh:x", "synth:whoosh:123", "whoosh", ""})
        EXPECT_EQ(engine::MakeSynthClip(bad), nullptr) << bad;
}

}  // namespace

// The null device on its own, on a clock the test moves.
class NullDevice : public ::testing::Test {
  protected:
    double now = 0.0;
    // Declared after the time it reads, since members are built in order. The lambda reads the
    // field on each call, so assigning to it moves the device's clock at once.
    NullAudioDevice device{[this] { return now; }};
    engine::AudioVoiceSettings settings;
};

TEST_F(NullDevice, ASourcePlayedStoppedAndPlayedAgainHasOnlyItsLatestSound) {
    const auto first = Clip(1.0), second = Clip(0.5);
    device.Play(7, first, settings);
    device.Stop(7);
    EXPECT_EQ(device.Current(7), nullptr);
    now = 0.2;
    device.Play(7, second, settings);
    ASSERT_NE(device.Current(7), nullptr);
    EXPECT_EQ(device.Current(7)->clip, second);
    EXPECT_DOUBLE_EQ(device.Current(7)->start, 0.2);
    // The second clip starts at 0.2 s and lasts 0.5 s, so it ends at 0.7 s. Had the first clip's
    // length or start survived, one of these two checks would fail.
    now = 0.69;
    EXPECT_TRUE(device.IsPlaying(7));
    now = 0.71;
    EXPECT_FALSE(device.IsPlaying(7));
}

// A released source's record is handed to the next new source: nothing of the old one shows.
TEST_F(NullDevice, ANewSourceAfterAReleaseStartsWithNothingOfTheReleasedOne) {
    struct Case {
        const char* what;
        bool loop;
        int oneShots;
        bool stopped;
    };
    // Each case leaves something different behind in the record: a loop that would never end,
    // several overlapping one-shots, or a source that was stopped.
    for (const Case& c : {Case{"a looping sound", true, 0, false}, Case{"one-shots", false, 3, false},
                          Case{"a stopped sound", false, 1, true}}) {
        const auto clip = Clip(1.0);
        engine::AudioVoiceSettings s = settings;
        s.loop = c.loop;
        device.Play(1, clip, s);
        for (int i = 0; i < c.oneShots; ++i) device.PlayOneShot(1, clip, s);
        if (c.stopped) device.Stop(1);
        device.Release(1);
        EXPECT_EQ(device.Current(1), nullptr) << c.what;
        // A count of 1 is the test's own pointer, so neither the voice nor a one-shot may keep a
        // share after the release.
        EXPECT_EQ(clip.use_count(), 1) << c.what << ": the released record still holds its clip";

        EXPECT_EQ(device.Current(2), nullptr) << c.what;
        EXPECT_FALSE(device.IsPlaying(2)) << c.what;
        device.PlayOneShot(2, Clip(1.0), settings);
        EXPECT_EQ(device.OneShotsPlaying(2), 1u) << c.what;
        EXPECT_FALSE(device.IsPlaying(2)) << c.what << ": a one-shot is not the source's own sound";
        // Gives the record back, so the next case again starts with no source in use.
        device.Release(2);
    }
}

TEST_F(NullDevice, MoreSourcesThanItMadeRoomForKeepTheirOwnSounds) {
    // Goes 100 past the room made in advance, so the device has to take on sources beyond it while
    // the earlier ones are playing.
    const size_t count = NullAudioDevice::kSourcesAhead + 100;
    std::vector<std::shared_ptr<engine::AudioClip>> clips;
    for (size_t i = 0; i < count; ++i) {
        // Lengths run from 1 to 7 ms, but the clock stays at 0 and no sound ends. Each clip is an
        // object of its own, so comparing pointers shows up any mixed-up sources.
        clips.push_back(Clip(0.001 * static_cast<double>(i % 7 + 1)));
        device.Play(1000 + i, clips.back(), settings);
    }
    // Releases sources 0, 97, 194 and so on only after all have been added, so the gaps lie
    // scattered among those that must keep their clips.
    for (size_t i = 0; i < count; i += 97) device.Release(1000 + i);
    for (size_t i = 0; i < count; ++i) {
        const NullAudioDevice::Voice* v = device.Current(1000 + i);
        if (i % 97 == 0) {
            EXPECT_EQ(v, nullptr) << i;
        } else {
            ASSERT_NE(v, nullptr) << i;
            EXPECT_EQ(v->clip, clips[i]) << i;
        }
    }
    // Releasing a source does not take its play off the count.
    EXPECT_EQ(device.playCount(), count);
}
