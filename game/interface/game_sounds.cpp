// The game's sound effects: content names them "synth:<name>" (or "synth:<name>:<n>" for another
// take), and each is synthesised on first use from its recipe here.
#include "engine/media/synth.h"

namespace game {
namespace {
const engine::SynthSounds kGameSounds({
    {"whoosh",
     [](float pitch, uint32_t seed) { return engine::SynthWhoosh(0.35f, 500 * pitch, 2200 * pitch, seed); }},
    {"swoosh",
     [](float pitch, uint32_t seed) { return engine::SynthWhoosh(0.55f, 300 * pitch, 1400 * pitch, seed); }},
    {"arrow",
     [](float pitch, uint32_t seed) { return engine::SynthWhoosh(0.18f, 1800 * pitch, 3200 * pitch, seed); }},
    {"blast", [](float pitch, uint32_t seed) { return engine::SynthBlast(2.2f, 55 * pitch, seed); }},
    {"grenade", [](float pitch, uint32_t seed) { return engine::SynthBlast(0.9f, 90 * pitch, seed); }},
    {"hit", [](float pitch, uint32_t seed) { return engine::SynthBlast(0.35f, 70 * pitch, seed); }},
    {"arrowhit", [](float, uint32_t seed) { return engine::SynthNoiseBurst(0.08f, 0.35f, seed); }},
    // An arrow driven into earth: short and dull, so that a hundred a second make a patter.
    {"arrowthud", [](float, uint32_t seed) { return engine::SynthNoiseBurst(0.1f, 0.12f, seed); }},
    {"coin",
     [](float pitch, uint32_t) { return engine::SynthArpeggio(1320 * pitch, 2, 1.335f, 0.07f, 0.35f); }},
    {"chime", [](float pitch, uint32_t) { return engine::SynthChime(880 * pitch, 0.8f, 4); }},
    {"upgrade",
     [](float pitch, uint32_t) { return engine::SynthArpeggio(523 * pitch, 4, 1.26f, 0.09f, 0.5f); }},
    {"switch", [](float pitch, uint32_t) { return engine::SynthClick(1500 * pitch, 0.06f); }},
    {"click", [](float pitch, uint32_t) { return engine::SynthClick(2400 * pitch, 0.03f); }},
    {"splash", [](float, uint32_t seed) { return engine::SynthSplash(0.7f, seed); }},
    {"break", [](float, uint32_t seed) { return engine::SynthCrumble(1.2f, 140, 0.6f, seed); }},
    {"groundbreak", [](float, uint32_t seed) { return engine::SynthCrumble(1.0f, 90, 0.2f, seed); }},
    {"death", [](float pitch, uint32_t seed) { return engine::SynthGrunt(150 * pitch, 0.45f, seed); }},
});
}  // namespace
}  // namespace game
