#pragma once
// A sound synthesiser: short effects made from noise, sines and simple filters. Every function is
// deterministic for its parameters (noise comes from `seed`), and every clip is normalised to a
// peak of 0.9. Each gives a deferred clip: its length is known at once, its samples are made when
// first read (see AudioClip). Content names its sounds by registering recipes built from these
// primitives.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "engine/media/audio_clip.h"

namespace engine {

constexpr int kSynthSampleRate = 22050;

// Filtered noise with a sharp attack and an exponential fade; brightness 0 (dull) to 1 (hiss).
AudioClip SynthNoiseBurst(float duration, float brightness, uint32_t seed);
// Band-passed noise whose centre sweeps from startHz to endHz, swelling and fading.
AudioClip SynthWhoosh(float duration, float startHz, float endHz, uint32_t seed);
// A low thump falling in pitch under a decaying roar of dark noise.
AudioClip SynthBlast(float duration, float thumpHz, uint32_t seed);
// Bell-like decaying partials above `frequency`.
AudioClip SynthChime(float frequency, float duration, int partials);
// Notes of a chime one after another, `step` seconds apart, each `ratio` times the last.
AudioClip SynthArpeggio(float frequency, int notes, float ratio, float step, float ringTime);
// A very short tick.
AudioClip SynthClick(float frequency, float duration);
// Many small cracks spread over the duration: breaking wood and stone.
AudioClip SynthCrumble(float duration, int grains, float brightness, uint32_t seed);
// A hissing plunge with bubbling chirps.
AudioClip SynthSplash(float duration, uint32_t seed);
// A short voiced groan falling from `pitchHz`.
AudioClip SynthGrunt(float pitchHz, float duration, uint32_t seed);

// One named sound: makes a take of it from a pitch factor (1 for the first take) and a noise seed.
// Built from the functions above, a take costs nothing until its samples are read.
using SynthRecipe = std::function<AudioClip(float pitch, uint32_t seed)>;

// Registers the recipe behind "synth:<name>"; a name taken already throws std::logic_error.
void RegisterSynthSound(std::string name, SynthRecipe recipe);
// Registers recipes at static initialisation: `const engine::SynthSounds k({{"click", ...}});`
struct SynthSounds {
    SynthSounds(std::initializer_list<std::pair<std::string, SynthRecipe>> recipes);
};

// Clip asset ids "synth:<name>" and "synth:<name>:<variant>" (variant 0..99, a slightly
// different take of the same sound); nullptr for an unknown name or a malformed id. The clip's
// samples are not made yet.
std::shared_ptr<AudioClip> MakeSynthClip(const std::string& id);

}  // namespace engine
