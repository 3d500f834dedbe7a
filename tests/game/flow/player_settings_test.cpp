/*
 * Checks how player settings are parsed, loaded and saved, and the service that holds them while
 * the game runs. Each test works in a temporary folder of its own. Loading answers with usable
 * settings in all the cases here: a missing file gives the defaults, a bad value falls back alone,
 * and a text that is no settings object is moved aside. The service brings values into range and
 * writes its file when they change.
 */
#include "game/flow/player_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using game::PlayerSettings;

class PlayerSettingsFileTest : public ::testing::Test {
  protected:
    PlayerSettingsFileTest() {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("barrage-settings-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir);
        // The path is only named here, not created, so a test starts without a settings file.
        file = dir / "settings.json";
    }
    ~PlayerSettingsFileTest() override { fs::remove_all(dir); }

    // Binary mode here and in Read keeps the bytes as given, so texts can be compared exactly on
    // platforms that would translate line ends.
    void Write(const fs::path& f, const std::string& text) { std::ofstream(f, std::ios::binary) << text; }
    static std::string Read(const fs::path& f) {
        std::ifstream in(f, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
    fs::path file;
};

TEST_F(PlayerSettingsFileTest, WhatIsSavedIsReadBackAndNothingElseIsLeftInTheFolder) {
    PlayerSettings s;
    s.volume = 0.3f;
    s.aimSensitivity = 2.25f;
    s.fullscreen = true;
    s.width = 1600;
    s.height = 900;
    s.analyticsEndpoint = "https://collector.example/in";
    ASSERT_TRUE(game::SaveSettingsFile(file, s));
    EXPECT_EQ(game::LoadSettingsFile(file), s);
    EXPECT_EQ(Files(), std::vector<std::string>{"settings.json"}) << "no temporary file may be left";

    // A second save replaces the whole file, also when the new text is shorter.
    Write(file, std::string(4096, ' ') + Read(file));
    ASSERT_TRUE(game::SaveSettingsFile(file, PlayerSettings{}));
    EXPECT_EQ(game::LoadSettingsFile(file), PlayerSettings{});
    // The padding made the old file more than 4096 bytes long. Spaces left over from it could
    // still parse, so only this comparison of the bytes shows that the file was replaced whole.
    EXPECT_EQ(Read(file), game::SettingsJson(PlayerSettings{}));
}

TEST_F(PlayerSettingsFileTest, AMissingFileGivesTheDefaultsAndIsNotCreatedByReading) {
    EXPECT_EQ(game::LoadSettingsFile(file), PlayerSettings{});
    EXPECT_FALSE(fs::exists(file));
    // Saving makes the folder it needs.
    const fs::path deeper = dir / "a" / "b" / "settings.json";
    ASSERT_TRUE(game::SaveSettingsFile(deeper, PlayerSettings{}));
    EXPECT_TRUE(fs::exists(deeper));
}

TEST_F(PlayerSettingsFileTest, EachBadValueKeepsItsDefaultAndIsNamedWhileTheGoodOnesStay) {
    const PlayerSettings d;
    struct Case {
        const char* text;
        PlayerSettings expected;
        const char* named;  // what the problem line mentions
    };
    // Builds an expected result from the defaults plus one change, so that a row states only what
    // must differ.
    auto with = [&](auto change) {
        PlayerSettings s = d;
        change(s);
        return s;
    };
    // Each row holds exactly one bad entry, which is why one problem is expected. An entry is bad
    // when it is out of range, of the wrong type or of an unknown name. Values are not bent to
    // fit: 1280.5 is not rounded to a width, and 1 does not count as true. In the row with width
    // 100 the width falls back while height 900 stays.
    const Case cases[] = {
        {R"({"volume": 7, "aimSensitivity": 2})", with([](auto& s) { s.aimSensitivity = 2.0f; }), "volume"},
        {R"({"volume": -0.5})", d, "volume"},
        {R"({"volume": "loud", "fullscreen": true})", with([](auto& s) { s.fullscreen = true; }), "volume"},
        {R"({"aimSensitivity": 0.1})", d, "aimSensitivity"},
        {R"({"aimSensitivity": null, "volume": 0.5})", with([](auto& s) { s.volume = 0.5f; }),
         "aimSensitivity"},
        {R"({"width": 100, "height": 900})", with([](auto& s) { s.height = 900; }), "width"},
        {R"({"width": 1280.5})", d, "width"},
        {R"({"height": 100000})", d, "height"},
        {R"({"fullscreen": 1})", d, "fullscreen"},
        {R"({"colour": "red", "volume": 0.3})", with([](auto& s) { s.volume = 0.3f; }), "colour"},
        {R"({"analyticsEndpoint": "ftp://host/x"})", d, "analyticsEndpoint"},
        {R"({"analyticsEndpoint": 8080})", d, "analyticsEndpoint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> problems;
        EXPECT_EQ(game::ParseSettings(c.text, problems), c.expected);
        // This has to stop the test on a wrong count, because the next line reads problems[0].
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find(c.named), std::string::npos) << problems[0];
    }
    // The edges of each range are good values.
    std::vector<std::string> problems;
    // Here 320 and 4320 are accepted as limits, where 100 and 100000 were refused above.
    const PlayerSettings edges = game::ParseSettings(
        R"({"volume": 0, "aimSensitivity": 4, "width": 320, "height": 4320, "fullscreen": false})", problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(edges.volume, 0.0f);
    EXPECT_EQ(edges.aimSensitivity, 4.0f);
    EXPECT_EQ(edges.width, 320);
    EXPECT_EQ(edges.height, 4320);

    // In a file, bad values leave the file where it is: the player's other values are in it.
    Write(file, R"({"volume": 7, "width": 1024})");
    const PlayerSettings read = game::LoadSettingsFile(file);
    EXPECT_EQ(read.volume, d.volume);
    EXPECT_EQ(read.width, 1024);
    EXPECT_EQ(Files(), std::vector<std::string>{"settings.json"});
}

TEST_F(PlayerSettingsFileTest, AnUnreadableFileGivesTheDefaultsAndIsKeptAsideWhole) {
    // The texts are an object cut short, valid JSON that is not an object, an empty file, and
    // bytes that are no JSON.
    for (const std::string text : {"{\"volume\": 0.5", "[0.5, 1]", "", "\x01\x02 not json"}) {
        SCOPED_TRACE(text);
        Write(file, text);
        EXPECT_EQ(game::LoadSettingsFile(file), PlayerSettings{});
        EXPECT_FALSE(fs::exists(file)) << "the bad file is moved aside, not left to be overwritten";
        const std::vector<std::string> names = Files();
        ASSERT_EQ(names.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The rest of the name is left open.
        EXPECT_EQ(names[0].rfind("settings.json.bad-", 0), 0u) << names[0];
        EXPECT_EQ(Read(dir / names[0]), text);
        // The next round again expects exactly one file in the folder.
        fs::remove(dir / names[0]);
    }
}

TEST_F(PlayerSettingsFileTest, ASaveThatCannotBeMadeFailsWithoutThrowing) {
    // A plain file in the folder's place makes creating the folder fail whatever rights the user
    // running the test has.
    Write(dir / "blocker", "a file where the folder should be");
    EXPECT_FALSE(game::SaveSettingsFile(dir / "blocker" / "settings.json", PlayerSettings{}));
}

TEST_F(PlayerSettingsFileTest, TheServiceKeepsValuesInRangeAndWritesOnlyWhatChanged) {
    game::SettingsService service(file);
    service.Set(PlayerSettings{});
    EXPECT_FALSE(fs::exists(file)) << "nothing changed, nothing written";

    PlayerSettings louder;
    louder.volume = 3.0f;
    louder.aimSensitivity = 0.0f;
    louder.width = 10;
    // Set moves an out-of-range value to the nearest limit, unlike ParseSettings, which falls back
    // to the default. Volume 3.0 becomes the maximum, while sensitivity 0 and width 10 become
    // their minimums.
    service.Set(louder);
    EXPECT_EQ(service.values().volume, PlayerSettings::kMaxVolume);
    EXPECT_EQ(service.values().aimSensitivity, PlayerSettings::kMinSensitivity);
    EXPECT_EQ(service.values().width, PlayerSettings::kMinWidth);
    // The file must hold the limited values. The raw ones would be refused on loading and come
    // back as defaults.
    EXPECT_EQ(game::LoadSettingsFile(file), service.values());

    // Without a path the service still limits and keeps its values, in memory alone.
    game::SettingsService withoutFile;
    withoutFile.Set(louder);
    EXPECT_EQ(withoutFile.values().volume, PlayerSettings::kMaxVolume);
}

}  // namespace
