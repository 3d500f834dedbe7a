/*
 * Checks that a sound request puts the right clip at the right volume on the caller's own audio
 * source, and that vibration requests reach the platform layer. The fixture fills a SoundsManager
 * with synthetic clips, and the tests call its play methods without running a frame. Results are
 * read in two places: the AudioSource shows what was set, and the voice that the null audio device
 * holds under the source's id shows what was really started. The vibration tests build their own
 * engine, one with a recording platform and one without.
 */
#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/media/audio_source.h"
#include "engine/media/synth.h"
#include "engine/sdk/platform.h"
#include "game/interface/sounds_manager.h"
#include "game/interface/vibration_bridge.h"

namespace {

using game::SoundsManager;
using Clip = SoundsManager::Clip;

Clip Synth(const std::string& id) {
    return engine::MakeSynthClip(id);
}

class SoundsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sounds = &engine.CreateObject("Sounds").AddComponent<SoundsManager>();
        // Each array gets a single clip, so a random pick has only one possible result and the
        // tests can name element 0 as the expected clip. A test that needs a real choice fills the
        // array again.
        sounds->ArrowsFlySounds = {Synth("synth:arrow:0")};
        sounds->PeopleDeathSounds = {Synth("synth:death:0")};
        sounds->SwordSwooshSounds = {Synth("synth:swoosh:0")};
        sounds->ThingsFallOnWaterSounds = {Synth("synth:splash:0")};
        sounds->BuildingBreakSounds = {Synth("synth:break:0")};
        sounds->GroundBreakSounds = {Synth("synth:groundbreak:0")};
        sounds->HitWithArrowSounds = {Synth("synth:arrowhit:0")};
        sounds->HitSound = Synth("synth:hit");
        sounds->BlastSound = Synth("synth:blast");
        sounds->WeaponSwitchSound = Synth("synth:switch");
        sounds->CoinCollectSound = Synth("synth:coin");
        sounds->WeaponUpgradeSound = Synth("synth:upgrade");
        sounds->GrenadeSound = Synth("synth:grenade");
    }
    engine::AudioSource& Source() {
        auto& s = engine.CreateObject("speaker").AddComponent<engine::AudioSource>();
        // Off, so that a playing source can only be the work of the call under test.
        s.playOnWake = false;
        return s;
    }
    // The voice now held for the source, looked up by its id. It can be null, so callers assert on
    // it before reading it. The cast is to a reference: on any other audio device it throws
    // std::bad_cast, which fails the test instead of looking like a silent source.
    const engine::NullAudioDevice::Voice* Voice(const engine::AudioSource& s) {
        return dynamic_cast<engine::NullAudioDevice&>(engine::AudioDeviceOf(engine)).Current(s.id());
    }

    engine::Engine engine;
    SoundsManager* sounds = nullptr;
};

TEST_F(SoundsTest, RegistersItselfAsTheInstance) {
    // No frame has run yet, so the manager has to be registered by the time AddComponent returns.
    EXPECT_EQ(SoundsManager::instance, sounds);
}

TEST_F(SoundsTest, EachOperationPlaysItsClipAtItsVolumeOnTheCallersSource) {
    struct Case {
        const char* name;
        std::function<void(SoundsManager&, engine::AudioSource*)> play;
        // A function rather than a clip, because the table is written without reference to the
        // fixture's manager; the loop asks for the clip once the sound has been played.
        std::function<Clip(const SoundsManager&)> clip;
        float volume;
    };
    const Case cases[] = {
        {"ArrowsFly", [](SoundsManager& m, engine::AudioSource* a) { m.PlayArrowsFlySound(a); },
         [](auto& s) { return s.ArrowsFlySounds[0]; }, 1.0f},
        {"PeopleDeath", [](SoundsManager& m, engine::AudioSource* a) { m.PlayPeopleDeathSound(a); },
         [](auto& s) { return s.PeopleDeathSounds[0]; }, 0.1f},
        {"SwordSwoosh", [](SoundsManager& m, engine::AudioSource* a) { m.PlaySwordSwooshSound(a); },
         [](auto& s) { return s.SwordSwooshSounds[0]; }, 1.0f},
        {"ThingsFallOnWater",
         [](SoundsManager& m, engine::AudioSource* a) { m.PlayThingsFallOnWaterSound(a); },
         [](auto& s) { return s.ThingsFallOnWaterSounds[0]; }, 0.25f},
        {"Hit", [](SoundsManager& m, engine::AudioSource* a) { m.PlayHitSound(a); },
         [](auto& s) { return s.HitSound; }, 0.25f},
        {"Blast", [](SoundsManager& m, engine::AudioSource* a) { m.PlayBlastSound(a); },
         [](auto& s) { return s.BlastSound; }, 1.0f},
        {"WeaponSwitch", [](SoundsManager& m, engine::AudioSource* a) { m.PlayWeaponSwitchSound(a); },
         [](auto& s) { return s.WeaponSwitchSound; }, 1.0f},
        {"BuildingBreak", [](SoundsManager& m, engine::AudioSource* a) { m.PlayBuildingBreakSound(a); },
         [](auto& s) { return s.BuildingBreakSounds[0]; }, 0.5f},
        {"GroundBreak", [](SoundsManager& m, engine::AudioSource* a) { m.PlayGroundBreakSound(a); },
         [](auto& s) { return s.GroundBreakSounds[0]; }, 0.5f},
        {"HitWithArrow", [](SoundsManager& m, engine::AudioSource* a) { m.PlayHitWithArrowSound(a); },
         [](auto& s) { return s.HitWithArrowSounds[0]; }, 0.05f},
        {"CoinCollect", [](SoundsManager& m, engine::AudioSource* a) { m.PlayCoinCollectSound(a); },
         [](auto& s) { return s.CoinCollectSound; }, 0.05f},
        {"WeaponUpgrade", [](SoundsManager& m, engine::AudioSource* a) { m.PlayWeaponUpgradeSound(a); },
         [](auto& s) { return s.WeaponUpgradeSound; }, 0.5f},
        {"Grenade", [](SoundsManager& m, engine::AudioSource* a) { m.PlayGrenadeSound(a); },
         [](auto& s) { return s.GrenadeSound; }, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new source for each row, so a clip or volume left by the row before cannot satisfy the
        // checks.
        engine::AudioSource& source = Source();
        c.play(*sounds, &source);
        const Clip expected = c.clip(*sounds);
        // Without this, a null expected clip would equal the null clip of a source that was never
        // given one.
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(source.clip, expected);
        EXPECT_FLOAT_EQ(source.volume, c.volume);
        EXPECT_TRUE(source.isPlaying());
        const auto* voice = Voice(source);
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(voice->clip, expected);
        EXPECT_FLOAT_EQ(voice->settings.volume, c.volume);
    }
}

// The swoosh plays at 1.0 and the hit at 0.25, so a volume left over from the first sound would
// show, on the source as well as on the voice.
TEST_F(SoundsTest, ASecondSoundOnTheSameSourceReplacesTheFirst) {
    engine::AudioSource& source = Source();
    sounds->PlaySwordSwooshSound(&source);
    sounds->PlayHitSound(&source);
    EXPECT_EQ(source.clip, sounds->HitSound);
    EXPECT_FLOAT_EQ(source.volume, 0.25f);
    ASSERT_NE(Voice(source), nullptr);
    EXPECT_EQ(Voice(source)->clip, sounds->HitSound);
    EXPECT_FLOAT_EQ(Voice(source)->settings.volume, 0.25f);
}

// Mute has to be looked at before the clip and volume are assigned. The source starts with a clip
// and a volume of 0.7 that differ from the blast's, so an early assignment is noticed even though
// nothing is heard.
TEST_F(SoundsTest, AMutedSourceStaysSilentAndKeepsItsClipAndVolume) {
    engine::AudioSource& source = Source();
    const Clip previous = Synth("synth:click");
    source.clip = previous;
    source.volume = 0.7f;
    source.mute = true;
    sounds->PlayBlastSound(&source);
    EXPECT_EQ(source.clip, previous);
    EXPECT_FLOAT_EQ(source.volume, 0.7f);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(SoundsTest, MissingSourceClipOrEmptyArrayPlaysNothing) {
    sounds->PlayBlastSound(nullptr);  // must not crash

    engine::AudioSource& noClip = Source();
    sounds->HitSound = nullptr;
    sounds->PlayHitSound(&noClip);
    EXPECT_EQ(noClip.clip, nullptr);
    EXPECT_FALSE(noClip.isPlaying());

    engine::AudioSource& emptyArray = Source();
    // With no entries there is no valid index to draw, so the empty case must be caught before the
    // pick.
    sounds->PeopleDeathSounds.clear();
    sounds->PlayPeopleDeathSound(&emptyArray);
    EXPECT_EQ(emptyArray.clip, nullptr);
    EXPECT_FALSE(emptyArray.isPlaying());
}

TEST_F(SoundsTest, RandomKindsPickEveryClipOfTheirArrayAndOnlyThose) {
    engine::AudioSource& source = Source();
    const Clip only = sounds->SwordSwooshSounds[0];
    for (int i = 0; i < 20; ++i) {
        sounds->PlaySwordSwooshSound(&source);
        EXPECT_EQ(source.clip, only);
    }

    sounds->BuildingBreakSounds = {Synth("synth:break:1"), Synth("synth:break:2"), Synth("synth:break:3")};
    std::set<Clip> seen;
    // With three equally likely clips, the chance that one of them is missed in 200 draws is about
    // 3 * (2/3)^200, which is practically zero, so the count of three below is stable.
    for (int i = 0; i < 200; ++i) {
        sounds->PlayBuildingBreakSound(&source);
        ASSERT_NE(
            std::find(sounds->BuildingBreakSounds.begin(), sounds->BuildingBreakSounds.end(), source.clip),
            sounds->BuildingBreakSounds.end());
        seen.insert(source.clip);
    }
    EXPECT_EQ(seen.size(), 3u);  // the last entry is drawn too
}

TEST(SoundsVibration, RequestsReachTheVibrationLayerAsAsked) {
    engine::Engine engine;
    std::shared_ptr<engine::CallRecorder> recorder;
    engine::InstallPlatform(engine::MakeRecordingPlatform(recorder), engine.services());
    game::My_Vibration::Vibrate_It(engine, 8);
    game::My_Vibration::Vibrate_It(engine, 10);
    game::My_Vibration::Vibrate_It(20);  // through the running engine
    // The sum is made as a long, beyond the int range, and has to arrive held at INT_MAX instead
    // of wrapped to a negative duration.
    game::My_Vibration::Vibrate_It(engine, static_cast<long>(INT_MAX) + 5);
    const auto* vibration = engine.services().Find<engine::Vibration>();
    ASSERT_NE(vibration, nullptr);
    EXPECT_EQ(vibration->requests(), (std::vector<int>{8, 10, 20, INT_MAX}));
}

TEST(SoundsVibration, NoVibrationLayerIsNotAFailure) {
    // No platform is installed here, so neither overload has a vibration service to hand the
    // request to; both have to drop it without throwing.
    engine::Engine engine;
    EXPECT_NO_THROW(game::My_Vibration::Vibrate_It(engine, 20));
    EXPECT_NO_THROW(game::My_Vibration::Vibrate_It(20));
}

}  // namespace
