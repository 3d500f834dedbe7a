#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "engine/content/assets.h"
#include "engine/media/audio_clip.h"
#include "engine/ui/sprite.h"

namespace {

// Every sound and picture the authored content names is one the game registers, so no scene
// fails to load over an id that lost its recipe.
TEST(GameAssets, EverySoundAndSpriteTheContentNamesIsRegistered) {
    const std::regex id(R"re("((synth|ui):[A-Za-z0-9_]+(:[0-9]+)?)")re");
    std::set<std::string> sounds, sprites;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(BARRAGE_CONTENT_DIR)) {
        if (entry.path().extension() != ".json") continue;
        std::stringstream text;
        text << std::ifstream(entry.path()).rdbuf();
        const std::string json = text.str();
        for (std::sregex_iterator m(json.begin(), json.end(), id), end; m != end; ++m)
            ((*m)[2] == "synth" ? sounds : sprites).insert((*m)[1]);
    }
    ASSERT_FALSE(sounds.empty());
    ASSERT_FALSE(sprites.empty());
    engine::AssetLibrary assets;
    for (const std::string& s : sounds) EXPECT_NE(assets.Find<engine::AudioClip>(s), nullptr) << s;
    for (const std::string& s : sprites) EXPECT_NE(assets.Find<engine::Sprite>(s), nullptr) << s;
}

}  // namespace
