// A headless run plays its sounds on the null device and never synthesises one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "engine/media/audio_clip.h"
#include "engine/media/audio_device.h"
#include "frontend/autoplay_driver.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace {

// Gathers the ids by scanning the raw text of the JSON files, so an id is found at whatever depth
// or key it stands. The pattern includes both quotes, so only a whole string counts, and group 1
// drops them: "synth:Name:2" in quotes yields synth:Name:2. The set folds repeated ids into one.
std::set<std::string> ContentSoundIds() {
    const std::regex id(R"re("(synth:[A-Za-z0-9_]+(:[0-9]+)?)")re");
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(BARRAGE_CONTENT_DIR)) {
        if (entry.path().extension() != ".json") continue;
        std::stringstream text;
        text << std::ifstream(entry.path()).rdbuf();
        const std::string json = text.str();
        // The match iterators point into the text they search, which is why it is held in a named
        // string that outlives the loop.
        for (std::sregex_iterator m(json.begin(), json.end(), id), end; m != end; ++m) ids.insert((*m)[1]);
    }
    return ids;
}

class HeadlessSounds : public testing_support::GameplaySceneFixture {};

TEST_F(HeadlessSounds, AnAutoplayRunPlaysSoundsButSynthesisesNone) {
    frontend::AutoplayDriver autoplay(engine);
    engine.input().SetDriver(&autoplay);
    engine.LoadScene(content.firstScene());
    RunFor(15.0);
    // The driver is a local while the engine belongs to the fixture and outlives it, so the
    // pointer is cleared before the driver goes out of scope.
    engine.input().SetDriver(nullptr);

    // The cast yields null for any other kind of device, so the assertion also proves that the run
    // used the null one.
    const auto* device = dynamic_cast<engine::NullAudioDevice*>(&engine::AudioDeviceOf(engine));
    ASSERT_NE(device, nullptr);
    EXPECT_GT(device->playCount(), 0u) << "the run played no sound, so it shows nothing";
    const std::set<std::string> ids = ContentSoundIds();
    ASSERT_FALSE(ids.empty());
    // Goes through the ids in the content, not just those that were played. A clip must be
    // registered and know its length while its samples are still unmade.
    for (const std::string& id : ids) {
        const auto clip = content.assets().Find<engine::AudioClip>(id);
        ASSERT_NE(clip, nullptr) << id;
        EXPECT_FALSE(clip->made()) << id << " was synthesised";
        EXPECT_GT(clip->length(), 0.0) << id;
    }
}

}  // namespace
