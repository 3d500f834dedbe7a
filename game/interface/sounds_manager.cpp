/*
 * Plays sound effects on an audio source that the caller supplies. Each event method hands
 * PlaySound either a fixed clip or a RandomOf pick, together with a volume written in this code.
 * PlaySound alone checks for a missing clip, a missing source and mute, so the event methods pass
 * their arguments on untested. The clips are registered as scene fields, while the volumes are
 * not. Wake publishes the component through the static instance and OnDestroy withdraws it.
 */
#include "game/interface/sounds_manager.h"

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/media/audio_clip.h"
#include "engine/media/audio_source.h"

namespace game {
namespace {
const engine::Registration<SoundsManager> kRegistration("SoundsManager", [](auto& t) {
    t.Field("ArrowsFlySounds", &SoundsManager::ArrowsFlySounds);
    t.Field("PeopleDeathSounds", &SoundsManager::PeopleDeathSounds);
    t.Field("SwordSwooshSounds", &SoundsManager::SwordSwooshSounds);
    t.Field("ThingsFallOnWaterSounds", &SoundsManager::ThingsFallOnWaterSounds);
    t.Field("BuildingBreakSounds", &SoundsManager::BuildingBreakSounds);
    t.Field("GroundBreakSounds", &SoundsManager::GroundBreakSounds);
    t.Field("HitWithArrowSounds", &SoundsManager::HitWithArrowSounds);
    t.Field("HitSound", &SoundsManager::HitSound);
    t.Field("BlastSound", &SoundsManager::BlastSound);
    t.Field("WeaponSwitchSound", &SoundsManager::WeaponSwitchSound);
    t.Field("CoinCollectSound", &SoundsManager::CoinCollectSound);
    t.Field("WeaponUpgradeSound", &SoundsManager::WeaponUpgradeSound);
    t.Field("GrenadeSound", &SoundsManager::GrenadeSound);
});
}  // namespace

void SoundsManager::Wake() {
    instance = this;
}

void SoundsManager::OnDestroy() {
    // Another manager may have claimed the pointer in its own Wake by now; the comparison keeps
    // that one reachable.
    if (instance == this) instance = nullptr;
}

SoundsManager::Clip SoundsManager::RandomOf(const std::vector<Clip>& clips) {
    // An empty array is a content slip; it plays nothing rather than reading past the end.
    if (clips.empty()) return nullptr;
    // The result indexes the vector unchecked, so the upper bound has to be exclusive: three clips
    // give 0, 1 or 2.
    const int index = engine().random().Range(0, static_cast<int>(clips.size()));
    return clips[static_cast<size_t>(index)];
}

void SoundsManager::PlaySound(const Clip& A, engine::AudioSource* AS, float volume) {
    // The null clip that RandomOf returns for an empty list stops here. A muted source is left
    // before its clip and volume are touched.
    if (!A || !AS || AS->mute) return;
    AS->clip = A;
    // The volume stays on the source after the clip ends. A source used for a swoosh at 1.0 and
    // then a death at 0.1 is left at 0.1.
    AS->volume = volume;
    AS->Play();
}

void SoundsManager::PlayArrowsFlySound(engine::AudioSource* AS) {
    PlaySound(RandomOf(ArrowsFlySounds), AS, 1.0f);
}
void SoundsManager::PlayPeopleDeathSound(engine::AudioSource* AS) {
    PlaySound(RandomOf(PeopleDeathSounds), AS, 0.1f);
}
void SoundsManager::PlaySwordSwooshSound(engine::AudioSource* AS) {
    PlaySound(RandomOf(SwordSwooshSounds), AS, 1.0f);
}
void SoundsManager::PlayThingsFallOnWaterSound(engine::AudioSource* AS) {
    PlaySound(RandomOf(ThingsFallOnWaterSounds), AS, 0.25f);
}
void SoundsManager::PlayHitSound(engine::AudioSource* AS) {
    PlaySound(HitSound, AS, 0.25f);
}
void SoundsManager::PlayBlastSound(engine::AudioSource* AS) {
    PlaySound(BlastSound, AS, 1.0f);
}
void SoundsManager::PlayWeaponSwitchSound(engine::AudioSource* AS) {
    PlaySound(WeaponSwitchSound, AS, 1.0f);
}
void SoundsManager::PlayBuildingBreakSound(engine::AudioSource* AS) {
    PlaySound(RandomOf(BuildingBreakSounds), AS, 0.5f);
}
void SoundsManager::PlayGroundBreakSound(engine::AudioSource* AS) {
    PlaySound(RandomOf(GroundBreakSounds), AS, 0.5f);
}
void SoundsManager::PlayHitWithArrowSound(engine::AudioSource* AS) {
    PlaySound(RandomOf(HitWithArrowSounds), AS, 0.05f);
}
void SoundsManager::PlayCoinCollectSound(engine::AudioSource* AS) {
    PlaySound(CoinCollectSound, AS, 0.05f);
}
void SoundsManager::PlayWeaponUpgradeSound(engine::AudioSource* AS) {
    PlaySound(WeaponUpgradeSound, AS, 0.5f);
}
void SoundsManager::PlayGrenadeSound(engine::AudioSource* AS) {
    PlaySound(GrenadeSound, AS, 0.5f);
}

}  // namespace game
