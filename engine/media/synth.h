#pragma once
// The game's own sound synthesiser: short effects made from noise, sines and simple filters.
// Every function is deterministic for its parameters (noise comes from `seed`), and every clip
// is normalised to a peak of 0.9.
#include <cstdint>
#include <memory>
#include <string>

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

// Clip asset ids "synth:<name>" and "synth:<name>:<variant>" (variant 0..99, a slightly
// different take of the same sound). Names: whoosh, swoosh, arrow, blast, grenade, hit,
// arrowhit, coin, chime, upgrade, switch, click, splash, break, groundbreak, death.
std::shared_ptr<AudioClip> MakeSynthClip(const std::string& id);

}  // namespace engine
