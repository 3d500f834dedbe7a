/*
 * Computes short sound effects sample by sample and hands them out by name. Each generator fixes
 * its clip's length at once and leaves the samples to Deferred, which runs the generator on first
 * read and passes the buffer through Finish for level and fade. Random generators create their
 * Noise inside that deferred step, so a clip comes out the same whenever it is read, and the order
 * of draws is part of the sound. Recipes are kept in a map by name; MakeSynthClip parses an id,
 * picks a pitch and seed for the variant and calls the recipe.
 */
#include "engine/media/synth.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include <glm/gtc/constants.hpp>

#include "engine/content/assets.h"

namespace engine {
namespace {

constexpr float kRate = static_cast<float>(kSynthSampleRate);
constexpr float kTwoPi = glm::two_pi<float>();

class Noise {
  public:
    // The multiplication spreads neighbouring seeds far apart. A state of zero would stay zero for
    // ever under the shifts in Next, hence the replacement by 1.
    explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 0x9e3779b9u) {
        if (state_ == 0) state_ = 1;
    }
    // White noise in [-1, 1].
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_) / 2147483648.0f - 1.0f;
    }
    // In [0, 1]. It advances the same state as Next, so adding or moving a call changes all the
    // noise after it.
    float Unit() { return (Next() + 1.0f) * 0.5f; }

  private:
    uint32_t state_;
};

// One-pole low-pass.
struct LowPass {
    // The filter's memory between samples; each stream of sound needs its own instance.
    float y = 0.0f;
    float Step(float x, float cutoffHz) {
        // The share of the gap to the input closed in one sample: at 1000 Hz about 0.25. The clamp
        // keeps the cutoff between 10 Hz and 9922.5 Hz.
        const float a = 1.0f - std::exp(-kTwoPi * std::clamp(cutoffHz, 10.0f, kRate * 0.45f) / kRate);
        y += a * (x - y);
        return y;
    }
};

// State-variable band-pass.
struct BandPass {
    float low = 0.0f, band = 0.0f;
    float Step(float x, float centreHz, float damping) {
        // The upper clamp of 4410 Hz holds f to about 1.18; this kind of filter becomes unstable
        // when f grows too large.
        const float f = 2.0f * std::sin(glm::pi<float>() * std::clamp(centreHz, 20.0f, kRate * 0.2f) / kRate);
        low += f * band;
        // Uses the `low` just updated and the `band` of the previous sample, so the order of these
        // steps matters. Less damping gives a narrower, stronger peak.
        const float high = x - low - damping * band;
        band += f * high;
        return band;
    }
};

size_t SampleCount(float duration) {
    // NaN and infinity give the shortest clip, 220 samples. The count is never zero, so generators
    // may divide by it.
    const float d = std::isfinite(duration) ? std::clamp(duration, 0.01f, 10.0f) : 0.01f;
    return static_cast<size_t>(d * kRate);
}

// Normalised to the common peak, with a few milliseconds of fade at the end so no clip stops
// with a click.
std::vector<float> Finish(std::vector<float> samples) {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    // A silent buffer is left alone rather than divided by almost nothing.
    if (peak > 1e-6f)
        for (float& s : samples) s *= 0.9f / peak;
    // 88 samples at this rate, or the whole clip if shorter. The last sample is scaled to 0 and
    // the one 87 before it by 87/88.
    const size_t tail = std::min<size_t>(samples.size(), static_cast<size_t>(0.004f * kRate));
    for (size_t i = 0; i < tail; ++i)
        samples[samples.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(tail);
    return samples;
}

// A clip of n samples that `body` makes when they are first read.
template <class Body>
AudioClip Deferred(std::string name, size_t n, Body body) {
    // The body runs long after the caller has returned, so generators capture their parameters by
    // value. It must return exactly the n samples promised here.
    AudioClip clip(kSynthSampleRate, n, [n, body] { return Finish(body(n)); });
    clip.name = std::move(name);
    return clip;
}

// A straight ramp from 0 to 1: with an attack of 0.002 s, the level at 0.001 s is 0.5. An attack
// of zero starts at full level and avoids the division.
float Attack(float t, float attack) {
    return attack > 0.0f ? std::min(1.0f, t / attack) : 1.0f;
}

}  // namespace

AudioClip SynthNoiseBurst(float duration, float brightness, uint32_t seed) {
    const float cutoff = 300.0f + 8000.0f * std::clamp(brightness, 0.0f, 1.0f);
    return Deferred("noise burst", SampleCount(duration), [cutoff, seed](size_t n) {
        Noise noise(seed);
        LowPass lp;
        const float len = static_cast<float>(n) / kRate;
        std::vector<float> out(n);
        for (size_t i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / kRate;
            // The decay is relative to the length, so a clip of any duration ends near e^-5, under
            // 1% of its level.
            out[i] = lp.Step(noise.Next(), cutoff) * Attack(t, 0.003f) * std::exp(-5.0f * t / len);
        }
        return out;
    });
}

AudioClip SynthWhoosh(float duration, float startHz, float endHz, uint32_t seed) {
    return Deferred("whoosh", SampleCount(duration), [startHz, endHz, seed](size_t n) {
        Noise noise(seed);
        BandPass bp;
        std::vector<float> out(n);
        for (size_t i = 0; i < n; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(n);
            // Equal ratios in equal times, as pitch is heard: from 200 to 800 Hz the middle of the
            // clip is at 400. The floors of 1 Hz keep the ratio finite and positive.
            const float centre = startHz * std::pow(std::max(endHz, 1.0f) / std::max(startHz, 1.0f), u);
            // The power moves the loudest point forward, to about 31% of the clip.
            const float swell = std::sin(glm::pi<float>() * std::pow(u, 0.6f));
            out[i] = bp.Step(noise.Next(), centre, 0.6f) * swell * swell;
        }
        return out;
    });
}

AudioClip SynthBlast(float duration, float thumpHz, uint32_t seed) {
    return Deferred("blast", SampleCount(duration), [thumpHz, seed](size_t n) {
        Noise noise(seed);
        LowPass rumble, crackle;
        const float len = static_cast<float>(n) / kRate;
        std::vector<float> out(n);
        float phase = 0.0f;
        for (size_t i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / kRate;
            // Falls from thumpHz towards 0.4 of it: 100 Hz is down to about 62 after 0.125 s.
            const float pitch = thumpHz * (0.4f + 0.6f * std::exp(-8.0f * t));
            // Phase is summed step by step because the pitch changes; computing it as pitch times
            // t would bend the frequency wrongly.
            phase += kTwoPi * pitch / kRate;
            const float thump = std::sin(phase) * std::exp(-6.0f * t);
            const float roar = rumble.Step(noise.Next(), 200.0f + 1800.0f * std::exp(-4.0f * t)) *
                               std::exp(-3.0f * t / len * 2.0f);
            // About 66 samples a second pass this test. The crackle filter and its extra noise
            // draw advance only on those.
            const float crack =
                noise.Unit() > 0.997f ? crackle.Step(noise.Next(), 3000.0f) * std::exp(-2.0f * t) : 0.0f;
            out[i] = (0.9f * thump + 1.6f * roar + crack) * Attack(t, 0.002f);
        }
        return out;
    });
}

AudioClip SynthChime(float frequency, float duration, int partials) {
    return Deferred("chime", SampleCount(duration), [frequency, partials](size_t n) {
        static const float kRatios[] = {1.0f, 2.0f, 2.76f, 4.07f, 5.4f, 6.8f};
        // The upper limit is the length of the ratio table.
        const int count = std::clamp(partials, 1, 6);
        const float len = static_cast<float>(n) / kRate;
        std::vector<float> out(n);
        for (size_t i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / kRate;
            float s = 0.0f;
            // Higher partials are weaker and die sooner: the third has a third of the first's
            // amplitude and a decay rate of 7 against 3.
            for (int p = 0; p < count; ++p)
                s += std::sin(kTwoPi * frequency * kRatios[p] * t) * std::exp(-(3.0f + 2.0f * p) * t / len) /
                     (1.0f + p);
            out[i] = s * Attack(t, 0.002f);
        }
        return out;
    });
}

AudioClip SynthArpeggio(float frequency, int notes, float ratio, float step, float ringTime) {
    notes = std::clamp(notes, 1, 8);
    // The last note needs room to ring: 4 notes 0.1 s apart with a ring of 0.5 s take 0.8 s.
    const float total = step * static_cast<float>(notes - 1) + ringTime;
    return Deferred("arpeggio", SampleCount(total), [frequency, notes, ratio, step, ringTime](size_t n) {
        std::vector<float> out(n, 0.0f);
        float f = frequency;
        for (int k = 0; k < notes; ++k, f *= ratio) {
            // Each note is already normalised and faded by its own Finish, so notes enter the mix
            // at equal peaks; overlapping rings add up and the sum is scaled again.
            const AudioClip note = SynthChime(f, ringTime, 3);
            const std::vector<float>& ring = note.samples();
            const auto offset = static_cast<size_t>(step * static_cast<float>(k) * kRate);
            // SampleCount may have cut the total to 10 seconds, so late notes can run past the end
            // and are trimmed.
            for (size_t i = 0; i < ring.size() && offset + i < out.size(); ++i) out[offset + i] += ring[i];
        }
        return out;
    });
}

AudioClip SynthClick(float frequency, float duration) {
    return Deferred("click", SampleCount(duration), [frequency](size_t n) {
        // A fixed seed, so clicks with equal parameters are identical.
        Noise noise(7);
        std::vector<float> out(n);
        for (size_t i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / kRate;
            // This decay is in seconds, not relative to the length: after 0.05 s about 5% is left,
            // and a longer duration adds little but silence.
            out[i] = (std::sin(kTwoPi * frequency * t) + 0.3f * noise.Next()) * std::exp(-60.0f * t);
        }
        return out;
    });
}

AudioClip SynthCrumble(float duration, int grains, float brightness, uint32_t seed) {
    grains = std::clamp(grains, 1, 400);
    const float cutoff = 400.0f + 5000.0f * std::clamp(brightness, 0.0f, 1.0f);
    return Deferred("crumble", SampleCount(duration), [grains, cutoff, seed](size_t n) {
        Noise noise(seed);
        std::vector<float> out(n, 0.0f);
        for (int g = 0; g < grains; ++g) {
            // Grains crowd the start and thin out: the collapse, then falling debris.
            const float at = std::pow(noise.Unit(), 2.0f) * 0.85f;
            // A draw of 0.5 gives 0.25 * 0.85 = 0.2125, so about half the grains start in the
            // first 21% of the clip. The factor 0.85 keeps every start inside the buffer.
            const auto start = static_cast<size_t>(at * static_cast<float>(n));
            const float grainLen = 0.01f + 0.05f * noise.Unit();
            const float gain = (1.0f - at) * (0.4f + 0.6f * noise.Unit());
            // A fresh filter for each grain, so none inherits the tail of the one before.
            LowPass lp;
            const auto len = static_cast<size_t>(grainLen * kRate);
            for (size_t i = 0; i < len && start + i < n; ++i) {
                const float t = static_cast<float>(i) / kRate;
                out[start + i] += lp.Step(noise.Next(), cutoff) * gain * std::exp(-t / (grainLen * 0.3f));
            }
        }
        return out;
    });
}

AudioClip SynthSplash(float duration, uint32_t seed) {
    return Deferred("splash", SampleCount(duration), [seed](size_t n) {
        Noise noise(seed);
        LowPass lp;
        const float len = static_cast<float>(n) / kRate;
        std::vector<float> out(n);
        // An age of 1 makes the first bubble term practically silent until a bubble is really
        // started.
        float bubblePhase = 0.0f, bubbleHz = 0.0f, bubbleAge = 1.0f;
        for (size_t i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / kRate;
            const float x = noise.Next();
            // Subtracting the low-passed noise leaves what lies above roughly 1500 Hz.
            const float hiss = (x - lp.Step(x, 1500.0f)) * std::exp(-4.0f * t / len);
            // Happens about 15 times a second. There is one bubble voice, so a new bubble cuts off
            // the old; the phase runs on to avoid a jump in the wave.
            if (noise.Unit() > 0.9993f) {  // a new bubble
                bubbleHz = 500.0f + 900.0f * noise.Unit();
                bubbleAge = 0.0f;
            }
            bubbleAge += 1.0f / kRate;
            // Pitch rises as the bubble ages, by 30% after 0.1 s, when its level is already below
            // 2%.
            bubblePhase += kTwoPi * bubbleHz * (1.0f + 3.0f * bubbleAge) / kRate;
            const float bubble = std::sin(bubblePhase) * std::exp(-bubbleAge * 40.0f);
            out[i] = (hiss + 0.5f * bubble) * Attack(t, 0.004f);
        }
        return out;
    });
}

AudioClip SynthGrunt(float pitchHz, float duration, uint32_t seed) {
    return Deferred("grunt", SampleCount(duration), [pitchHz, seed](size_t n) {
        Noise noise(seed);
        BandPass formant1, formant2;
        const float len = static_cast<float>(n) / kRate;
        std::vector<float> out(n);
        float phase = 0.0f;
        for (size_t i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / kRate;
            const float u = t / len;
            phase += pitchHz * (1.0f - 0.35f * u) / kRate;
            // Phase counts cycles, not radians, and is kept in [0, 1) so the next line can map it
            // straight to a sawtooth from -1 to 1.
            phase -= std::floor(phase);
            const float saw = 2.0f * phase - 1.0f + 0.05f * noise.Next();
            // Two resonances over one sawtooth give the buzz a vowel-like colour.
            const float voice = formant1.Step(saw, 650.0f, 0.3f) + 0.6f * formant2.Step(saw, 1100.0f, 0.3f);
            // The sine peaks a third of the way in and reaches zero at u = 0.75, so the last
            // quarter is practically silent.
            out[i] = voice * Attack(t, 0.02f) * std::sin(glm::pi<float>() * std::min(1.0f, u * 1.2f + 0.1f));
        }
        return out;
    });
}

namespace {
// Created on first call, so registrations during static initialisation work whatever order the
// source files are initialised in.
std::map<std::string, SynthRecipe>& Recipes() {
    static std::map<std::string, SynthRecipe> recipes;
    return recipes;
}
}  // namespace

void RegisterSynthSound(std::string name, SynthRecipe recipe) {
    // A colon separates the variant in an id, so a name holding one could never be looked up.
    if (name.empty() || name.find(':') != std::string::npos)
        throw std::logic_error("synth sound name \"" + name + "\" is empty or holds a colon");
    // The name is copied, not moved, because the message below still needs it. The first recipe
    // stays in place.
    if (!Recipes().emplace(name, std::move(recipe)).second)
        throw std::logic_error("synth sound \"" + name + "\" is registered twice");
}

SynthSounds::SynthSounds(std::initializer_list<std::pair<std::string, SynthRecipe>> recipes) {
    for (const auto& [name, recipe] : recipes) RegisterSynthSound(name, recipe);
}

std::shared_ptr<AudioClip> MakeSynthClip(const std::string& id) {
    static const std::string kPrefix = "synth:";
    if (id.rfind(kPrefix, 0) != 0) return nullptr;
    std::string name = id.substr(kPrefix.size());
    int variant = 0;
    if (const size_t colon = name.find(':'); colon != std::string::npos) {
        const std::string digits = name.substr(colon + 1);
        // Two digits at most keep stoi within 0 to 99. "synth:hit:3" gives variant 3 of "hit";
        // "synth:hit:" and "synth:hit:x" are refused.
        if (digits.empty() || digits.size() > 2 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
            return nullptr;
        variant = std::stoi(digits);
        name = name.substr(0, colon);
    }
    auto it = Recipes().find(name);
    if (it == Recipes().end()) return nullptr;
    const auto seed = static_cast<uint32_t>(1 + variant);
    // Each take is a little higher or lower than the first.
    static const int kSteps[] = {0, 2, -2, 1, -1, 3, -3};
    // Variant 1 gives 1.08 and variant 3 gives 1.04. Variants seven apart share a pitch and differ
    // only in seed.
    const float pitch = 1.0f + 0.04f * static_cast<float>(kSteps[variant % 7]);
    auto clip = std::make_shared<AudioClip>(it->second(pitch, seed));
    // Replaces the generator's generic name, such as "chime", with the full id.
    clip->name = id;
    return clip;
}

namespace {
// The recipe map may still be filling when this is constructed, as it is searched only when an id
// is asked for.
const AssetProvider<AudioClip> kSynthClips(MakeSynthClip);
}  // namespace

}  // namespace engine
