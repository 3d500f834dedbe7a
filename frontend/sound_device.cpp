/*
 * Plays the engine's audio sources through OpenAL. Each source id owns one main voice and a list
 * of one-shots; voices are OpenAL sources taken from a shared, capped pool, and each clip's
 * samples are uploaded to a buffer that later plays reuse. Play and PlayOneShot both go through
 * Start, which sets the crowd gain that Apply multiplies in. Sweep runs from those two calls now
 * and then, returning finished one-shots to the pool and deleting buffers whose clips are gone.
 */
#include "frontend/sound_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <spdlog/spdlog.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "frontend/desktop.h"

namespace frontend {

namespace {

// OpenAL mixes a few hundred voices at most; one-shots beyond this steal the oldest.
constexpr size_t kMaxVoices = 200;

// The world is left-handed and OpenAL right-handed: mirror z so left and right stay put.
glm::vec3 ToAl(const glm::vec3& v) {
    return {v.x, v.y, -v.z};
}

// A steady clock, so changes to the system time cannot disturb the order of voice ages or the
// crowd's timing.
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card the sound libraries print pages of their own errors; the one log line
// of OpenSoundDevice says it all. ALSA's handler is set in the copy OpenAL will load (it stays
// loaded, so the handler holds).
void QuietSoundLibraries() {
    // The last 0 means do not overwrite: a log level already set in the environment wins.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY)) {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(IgnoreAlsaError);
    }
}

}  // namespace

std::unique_ptr<OpenAlDevice> OpenAlDevice::Open(std::string& error) {
    // Has to precede alcOpenDevice, as the libraries already print their errors while opening.
    QuietSoundLibraries();
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        error = "no sound device can be opened";
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        error = "the sound device gives no context";
        return nullptr;
    }
    // Made only once both handles are valid, so the destructor can close them without checks; the
    // failures above clean up for themselves.
    auto d = std::unique_ptr<OpenAlDevice>(new OpenAlDevice());
    d->device_ = device;
    d->context_ = context;
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    d->name_ = name ? name : "default";
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    return d;
}

// The order matters. GiveBack moves every voice in use to freeVoices_, so one loop deletes them
// all; the buffers follow, since OpenAL does not delete a buffer still attached to a source; the
// context and the device go last because the al calls need them.
OpenAlDevice::~OpenAlDevice() {
    for (auto& [id, s] : sources_) {
        GiveBack(s.main);
        for (Voice& v : s.oneShots) GiveBack(v);
    }
    for (unsigned v : freeVoices_) alDeleteSources(1, &v);
    for (auto& [clip, b] : buffers_) alDeleteBuffers(1, &b.al);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(static_cast<ALCdevice*>(device_));
}

// The cache is keyed by the clip's address, and its weak pointer tells a live clip from a new one
// at the same address. It does not keep clips alive.
unsigned OpenAlDevice::BufferFor(const std::shared_ptr<const engine::AudioClip>& clip) {
    auto it = buffers_.find(clip.get());
    if (it != buffers_.end() && !it->second.clip.expired()) return it->second.al;
    // A synthesised clip makes its samples here, on its first play: on the game's thread, since
    // OpenAL's mixer only ever reads the uploaded buffer.
    const std::vector<float>& samples = clip->samples();
    std::vector<int16_t> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), [](float f) {
        // Clamping comes before scaling because a larger value would not fit 16 bits: 1.5 becomes
        // 32767 and -1 becomes -32767. NaN and infinity become silence.
        const float v = std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
        return static_cast<int16_t>(std::lround(v * 32767.0f));
    });
    ALuint buffer = 0;
    if (it != buffers_.end()) {
        buffer = it->second.al;  // a new clip at a freed one's address takes its buffer over
    } else {
        alGenBuffers(1, &buffer);
    }
    alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
                 clip->sampleRate());
    buffers_[clip.get()] = {clip, buffer};
    return buffer;
}

// Answers 0, which is no source in OpenAL, when the pool is spent, so callers must test for it.
// Returned voices are reused first; voicesMade_ never goes down because they are kept, not
// deleted.
unsigned OpenAlDevice::TakeVoice() {
    if (!freeVoices_.empty()) {
        unsigned v = freeVoices_.back();
        freeVoices_.pop_back();
        return v;
    }
    if (voicesMade_ >= kMaxVoices) return 0;
    ALuint v = 0;
    // Clears any earlier error, so the check below speaks only for alGenSources.
    alGetError();
    alGenSources(1, &v);
    if (alGetError() != AL_NO_ERROR) return 0;
    ++voicesMade_;
    return v;
}

// Detaches the buffer so that it can be deleted later. Resetting the voice zeroes its id, which
// makes a second call do nothing and keeps the same id from entering the pool twice.
void OpenAlDevice::GiveBack(Voice& voice) {
    if (!voice.al) return;
    alSourceStop(voice.al);
    alSourcei(voice.al, AL_BUFFER, 0);
    freeVoices_.push_back(voice.al);
    voice = Voice{};
}

void OpenAlDevice::Apply(const Voice& voice, const engine::AudioVoiceSettings& s) const {
    const unsigned al = voice.al;
    // The crowd gain applies after the clamp: volume 1.5 with a crowd gain of 0.5 plays at 0.5.
    alSourcef(al, AL_GAIN, std::clamp(s.volume, 0.0f, 1.0f) * voice.crowd);
    alSourcei(al, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
    // A sound without a place is set relative to the listener at distance zero, so it follows the
    // listener and does not fade.
    alSourcei(al, AL_SOURCE_RELATIVE, s.positional ? AL_FALSE : AL_TRUE);
    const glm::vec3 p = s.positional ? ToAl(s.position) : glm::vec3(0.0f);
    alSource3f(al, AL_POSITION, p.x, p.y, p.z);
    // With the clamped inverse model the gain is 8 / (8 + 0.7 * (d - 8)), d being held between 8
    // and 200: full up to 8, about 0.36 at 28, and about 0.06 from 200 on.
    alSourcef(al, AL_REFERENCE_DISTANCE, 8.0f);
    alSourcef(al, AL_MAX_DISTANCE, 200.0f);
    alSourcef(al, AL_ROLLOFF_FACTOR, 0.7f);
}

// Each round scans every source's main voice and one-shots for the earliest start. Clearing the
// clip of the one found lets the next round find another: with starts at 1.0, 2.5 and 3.0 and a
// count of 2, the first two stop. The voices stay with their sources, and a one-shot stopped here
// returns to the pool at a later Sweep.
void OpenAlDevice::StopOldestCopies(const engine::AudioClip* clip, size_t count) {
    for (; count > 0; --count) {
        Voice* oldest = nullptr;
        for (auto& [id, src] : sources_) {
            if (src.main.al && src.main.clip.get() == clip && (!oldest || src.main.started < oldest->started))
                oldest = &src.main;
            for (Voice& v : src.oneShots)
                if (v.al && v.clip.get() == clip && (!oldest || v.started < oldest->started)) oldest = &v;
        }
        if (!oldest) return;
        alSourceStop(oldest->al);
        oldest->clip.reset();
    }
}

void OpenAlDevice::Start(Voice& voice, std::shared_ptr<const engine::AudioClip> clip,
                         const engine::AudioVoiceSettings& s) {
    if (!voice.al) voice.al = TakeVoice();
    if (!voice.al) return;
    // OpenAL rejects a new buffer on a source that is still playing, so the stop comes before
    // AL_BUFFER is set.
    alSourceStop(voice.al);
    voice.clip.reset();  // a restart is not a copy of its own earlier sound
    const double now = SteadySeconds();
    voice.crowd = 1.0f;
    voice.started = now;
    // Looping sounds do not pile up; one-offs of one clip are mixed as a crowd.
    if (!s.loop) {
        const CrowdMix::Start mix = crowd_.Begin(clip.get(), clip->length(), now);
        StopOldestCopies(clip.get(), mix.stopOldest);
        voice.crowd = mix.gain;
    }
    alSourcei(voice.al, AL_BUFFER, static_cast<ALint>(BufferFor(clip)));
    // Needs voice.crowd set above, as Apply multiplies it into the gain.
    Apply(voice, s);
    alSourcePlay(voice.al);
    voice.clip = std::move(clip);
}

void OpenAlDevice::Sweep() {
    // Finished one-shots hand their voices back; buffers of freed clips go.
    for (auto& [id, s] : sources_) {
        for (Voice& v : s.oneShots) {
            // Stays AL_STOPPED if the query writes nothing, so such a voice counts as finished.
            // Entries are only zeroed in this loop and erased after it, so the vector does not
            // change while it is walked.
            ALint state = AL_STOPPED;
            alGetSourcei(v.al, AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING) GiveBack(v);
        }
        std::erase_if(s.oneShots, [](const Voice& v) { return v.al == 0; });
    }
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        if (it->second.clip.expired()) {
            alDeleteBuffers(1, &it->second.al);
            it = buffers_.erase(it);
        } else {
            ++it;
        }
    }
}

void OpenAlDevice::Play(engine::AudioSourceId source, std::shared_ptr<const engine::AudioClip> clip,
                        const engine::AudioVoiceSettings& s) {
    // Both play calls share this counter, so a sweep comes at least on every 64th counted call.
    if (++calls_ % 64 == 0) Sweep();
    Source& src = sources_[source];
    // An empty clip silences the main voice but keeps it for the next Play; one-shots of the
    // source play on.
    if (!clip || clip->frames() == 0 || clip->sampleRate() <= 0) {
        if (src.main.al) alSourceStop(src.main.al);
        return;
    }
    Start(src.main, std::move(clip), s);  // restarting cuts the earlier sound off
}

void OpenAlDevice::PlayOneShot(engine::AudioSourceId source, std::shared_ptr<const engine::AudioClip> clip,
                               const engine::AudioVoiceSettings& s) {
    if (!clip || clip->frames() == 0 || clip->sampleRate() <= 0) return;
    // With no free voice it sweeps at once, so finished one-shots are reused before TakeVoice
    // makes a new voice or gives up.
    if (++calls_ % 64 == 0 || freeVoices_.empty()) Sweep();
    Voice voice;
    voice.al = TakeVoice();
    if (!voice.al) return;  // every voice is busy: this one-shot goes unheard
    Start(voice, std::move(clip), s);
    // Added only after Start, so StopOldestCopies cannot pick the voice that is just starting.
    sources_[source].oneShots.push_back(std::move(voice));
}

// The main voice stays with the source for its next Play, while the one-shots go back to the pool.
void OpenAlDevice::Stop(engine::AudioSourceId source) {
    auto it = sources_.find(source);
    if (it == sources_.end()) return;
    if (it->second.main.al) alSourceStop(it->second.main.al);
    for (Voice& v : it->second.oneShots) GiveBack(v);
    it->second.oneShots.clear();
}

// Only the main voice counts; a source with nothing but one-shots sounding answers false.
bool OpenAlDevice::IsPlaying(engine::AudioSourceId source) const {
    auto it = sources_.find(source);
    if (it == sources_.end() || !it->second.main.al) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(it->second.main.al, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void OpenAlDevice::Update(engine::AudioSourceId source, const engine::AudioVoiceSettings& s) {
    auto it = sources_.find(source);
    if (it == sources_.end()) return;
    if (it->second.main.al) Apply(it->second.main, s);
    for (Voice& v : it->second.oneShots) {
        // One-shots keep their own volume; they follow the source's place.
        alSourcei(v.al, AL_SOURCE_RELATIVE, s.positional ? AL_FALSE : AL_TRUE);
        const glm::vec3 p = s.positional ? ToAl(s.position) : glm::vec3(0.0f);
        alSource3f(v.al, AL_POSITION, p.x, p.y, p.z);
    }
}

// Unlike Stop, this also gives up the main voice and forgets the id; a later Play with that id
// starts a new entry.
void OpenAlDevice::Release(engine::AudioSourceId source) {
    auto it = sources_.find(source);
    if (it == sources_.end()) return;
    GiveBack(it->second.main);
    for (Voice& v : it->second.oneShots) GiveBack(v);
    sources_.erase(it);
}

void OpenAlDevice::SetListener(const glm::vec3& position, const glm::quat& rotation) {
    const glm::vec3 p = ToAl(position);
    // The engine looks along +z, and ToAl mirrors that: with no rotation this is (0, 0, -1) with
    // up (0, 1, 0), which is OpenAL's own default.
    const glm::vec3 at = ToAl(rotation * glm::vec3(0, 0, 1));
    const glm::vec3 up = ToAl(rotation * glm::vec3(0, 1, 0));
    alListener3f(AL_POSITION, p.x, p.y, p.z);
    const ALfloat orientation[6] = {at.x, at.y, at.z, up.x, up.y, up.z};
    alListenerfv(AL_ORIENTATION, orientation);
}

void OpenAlDevice::SetMasterVolume(float volume) {
    // The listener's gain scales every voice, so the volumes of single voices need no update.
    alListenerf(AL_GAIN, std::clamp(volume, 0.0f, 1.0f));
}

// Null means there is no sound, and the caller has to cope with it; the reason goes to the log as
// a warning.
std::shared_ptr<engine::AudioDevice> OpenSoundDevice() {
    std::string error;
    std::shared_ptr<OpenAlDevice> device = OpenAlDevice::Open(error);
    if (!device) {
        spdlog::warn("sound: {}; playing silently", error);
        return nullptr;
    }
    spdlog::info("sound: {}", device->deviceName());
    return device;
}

}  // namespace frontend
