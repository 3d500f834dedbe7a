/*
 * Checks that sounds and sprites made from recipes registered by name come out under that name,
 * and that a recipe once registered can't be replaced. One test sound is registered by a
 * namespace-scope object, so it is in place before any test body runs. The tests then ask for
 * assets by name and compare what was made.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/media/synth.h"
#include "engine/ui/sprite_painter.h"

namespace {

// Registered the way content registers its sounds. The take's pitch and seed reach the recipe.
const engine::SynthSounds kTestSounds({
    {"test_tone", [](float pitch, uint32_t seed) { return engine::SynthGrunt(200 * pitch, 0.1f, seed); }},
});

TEST(AssetRecipes, ARegisteredSoundIsMadeUnderItsIdForEveryTake) {
    auto first = engine::MakeSynthClip("synth:test_tone");
    auto same = engine::MakeSynthClip("synth:test_tone:0");
    // The part after the second colon is the take number; another take must give other samples
    // under its own full name.
    auto other = engine::MakeSynthClip("synth:test_tone:5");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(same, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(first->name, "synth:test_tone");
    EXPECT_EQ(other->name, "synth:test_tone:5");
    EXPECT_EQ(first->samples(), same->samples()) << "take 0 is the plain name";
    EXPECT_NE(first->samples(), other->samples());
    EXPECT_EQ(engine::MakeSynthClip("synth:test_ton"), nullptr);
}

TEST(AssetRecipes, BadOrTakenNamesAreRefusedAndTheFirstRecipeKept) {
    const auto before = engine::MakeSynthClip("synth:test_tone");
    // Each name breaks a different rule: already registered, empty, or holding the colon that
    // splits a name from its take.
    for (const char* name : {"test_tone", "", "test:tone"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(engine::RegisterSynthSound(name, [](float, uint32_t) { return engine::AudioClip{}; }),
                     std::logic_error);
    }
    EXPECT_EQ(engine::MakeSynthClip("synth:test_tone")->samples(), before->samples());

    const auto panel = engine::MakeSprite("ui:panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_THROW(engine::RegisterSprite("ui:panel", [] { return nullptr; }), std::logic_error);
    const auto kept = engine::MakeSprite("ui:panel");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->pixels, panel->pixels);
}

}  // namespace
