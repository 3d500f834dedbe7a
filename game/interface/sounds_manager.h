#pragma once
// The catalogue of sound effects: one operation per kind of event, each playing its clip at its
// own volume on the audio source the caller passes, so sounds come from where things happen.
// Where a kind has several clips one is picked at random each time.
#include <memory>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class AudioSource;
struct AudioClip;
}  // namespace engine

namespace game {

class SoundsManager : public engine::Component {
  public:
    using Clip = std::shared_ptr<engine::AudioClip>;

    static inline SoundsManager* instance = nullptr;

    std::vector<Clip> ArrowsFlySounds;
    std::vector<Clip> PeopleDeathSounds;
    std::vector<Clip> SwordSwooshSounds;
    std::vector<Clip> ThingsFallOnWaterSounds;
    std::vector<Clip> BuildingBreakSounds;
    std::vector<Clip> GroundBreakSounds;
    std::vector<Clip> HitWithArrowSounds;
    Clip HitSound;
    Clip BlastSound;
    Clip WeaponSwitchSound;
    Clip CoinCollectSound;
    Clip WeaponUpgradeSound;
    Clip GrenadeSound;

    void Wake() override;
    void OnDestroy() override;

    // Each plays on AS (nothing when AS is null or muted), cutting off what AS was playing.
    void PlayArrowsFlySound(engine::AudioSource* AS);          // volume 1
    void PlayPeopleDeathSound(engine::AudioSource* AS);        // volume 0.1
    void PlaySwordSwooshSound(engine::AudioSource* AS);        // volume 1
    void PlayThingsFallOnWaterSound(engine::AudioSource* AS);  // volume 0.25
    void PlayHitSound(engine::AudioSource* AS);                // volume 0.25
    void PlayBlastSound(engine::AudioSource* AS);              // volume 1
    void PlayWeaponSwitchSound(engine::AudioSource* AS);       // volume 1
    void PlayBuildingBreakSound(engine::AudioSource* AS);      // volume 0.5
    void PlayGroundBreakSound(engine::AudioSource* AS);        // volume 0.5
    void PlayHitWithArrowSound(engine::AudioSource* AS);       // volume 0.05
    void PlayCoinCollectSound(engine::AudioSource* AS);        // volume 0.05
    void PlayWeaponUpgradeSound(engine::AudioSource* AS);      // volume 0.5
    void PlayGrenadeSound(engine::AudioSource* AS);            // volume 0.5

    // Sets A and volume on AS and starts it; nothing when A or AS is missing or AS is muted.
    // Public because the weapon rotation plays its switch and upgrade clips through it.
    void PlaySound(const Clip& A, engine::AudioSource* AS, float volume);

  private:
    // A uniformly random clip of the array; none for an empty array.
    Clip RandomOf(const std::vector<Clip>& clips);
};

}  // namespace game
