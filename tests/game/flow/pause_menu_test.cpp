/*
 * Drives the pause menu on the game's own content and checks what a player would notice: play
 * stands still, covered buttons do not answer, settings change and are stored, and quitting is
 * requested. The fixture installs the menu before it opens the gameplay scene. Frames then go
 * through RunFrameUnlessPaused, whose false answer is the tests' evidence of a pause. The last
 * test builds an engine of its own, because it needs content that has no menu.
 */
#include "game/flow/pause_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "engine/ui/text.h"
#include "engine/ui/ui_input.h"
#include "game/flow/player_settings.h"
#include "game/weapons/swtich_weapon_manager.h"
#include "tests/engine/content_fixture.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace {

namespace fs = std::filesystem;

// The authored game with the pause menu placed as the program places it; frames are stepped as
// the program's loops step them, through RunFrameUnlessPaused.
class PauseMenuTest : public testing_support::GameplaySceneFixture {
  protected:
    void SetUp() override {
        menu = game::PauseMenu::Install(engine);
        ASSERT_NE(menu, nullptr);
        OpenGameplay();
    }
    // Steps as the program does; true when any frame ran.
    bool Step(int frames) {
        bool ran = false;
        // The call stands left of the || so that it runs on each turn. With ran first, the loop
        // would step one frame and then skip the rest.
        for (int i = 0; i < frames; ++i) ran = game::RunFrameUnlessPaused(engine) || ran;
        return ran;
    }
    // Presses a control where a player would click it.
    bool Press(const char* name) { return engine::PressButton(engine, name, {1280, 720}); }
    std::vector<glm::vec3> EnemyPositions() {
        std::vector<glm::vec3> out;
        for (game::EnemyController* e : Enemies()) out.push_back(e->transform().position());
        return out;
    }
    // The path is relative to the panel and must name an object that carries a Text. The lookup
    // goes through survivors() and not the scene, because the menu outlives scene loads.
    std::string Shown(const char* path) {
        return engine.survivors()
            .Find("PauseMenu/Panel/" + std::string(path))
            ->GetComponent<engine::Text>()
            ->text;
    }

    game::PauseMenu* menu = nullptr;
};

TEST_F(PauseMenuTest, NothingOfThePlayMovesWhilePausedAndItGoesOnAfterResume) {
    EXPECT_FALSE(menu->IsOpen()) << "the menu starts closed";
    TapToStart();
    RunFor(1.5);
    const game::SwtichWeaponManager& switcher = Only<game::SwtichWeaponManager>();
    // These values are compared exactly while the menu is open: no frame may run, so not even
    // rounding can change them.
    const double now = engine.time().now;
    const uint64_t frame = engine.time().frame;
    const std::vector<glm::vec3> positions = EnemyPositions();
    const float weaponTimer = switcher.timeLeft();

    menu->Toggle();  // Esc
    ASSERT_TRUE(menu->IsOpen());
    EXPECT_FALSE(Step(300)) << "no frame runs while the menu is open";
    EXPECT_EQ(engine.time().now, now);
    EXPECT_EQ(engine.time().frame, frame);
    EXPECT_EQ(EnemyPositions(), positions);
    EXPECT_EQ(switcher.timeLeft(), weaponTimer);
    EXPECT_TRUE(Game().IsGamePlayState());

    ASSERT_TRUE(Press("Panel/Resume"));
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_TRUE(Step(60));
    // Sixty frames make one second of game time. The tolerance covers the rounding of sixty
    // additions.
    EXPECT_NEAR(engine.time().now, now + 1.0, 1e-6);
    EXPECT_NE(EnemyPositions(), positions) << "the enemies walk on";
    EXPECT_NE(switcher.timeLeft(), weaponTimer);

    // Esc again toggles it shut as it opened it.
    menu->Toggle();
    menu->Toggle();
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_TRUE(Step(1));
}

TEST_F(PauseMenuTest, TheOpenMenuTakesEveryPressAndStaysAcrossSceneLoads) {
    TapToStart();
    Game().GameOver(0);
    ASSERT_TRUE(RunUntil([&] { return Game().IsGameOverState(); }, 2.0));
    menu->Open();
    EXPECT_FALSE(Press("GameOver/Retry")) << "the game's buttons lie beneath the menu";
    menu->Resume();
    // The same press now works, so the refusal above came from the open menu and not from a
    // missing button.
    ASSERT_TRUE(Press("GameOver/Retry"));
    WaitForGameplay();
    EXPECT_EQ(game::PauseMenu::instance, menu) << "one menu for the whole run";
    EXPECT_FALSE(menu->IsOpen());
    menu->Open();
    EXPECT_FALSE(Step(10));
}

TEST_F(PauseMenuTest, SoundAndAimStepWithinTheirRangesAndAreWrittenAtOnce) {
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("barrage-pause-" + std::to_string(rd()));
    const fs::path file = dir / "settings.json";
    // No settings file exists at this path yet, so the first labels show the defaults.
    auto& service = engine.services().Set(std::make_shared<game::SettingsService>(file));
    menu->Open();
    EXPECT_EQ(Shown("Sound/Value"), "SOUND 80%");
    EXPECT_EQ(Shown("Aim/Value"), "AIM 1.00x");

    struct Case {
        const char* button;
        int presses;
        float volume;
        float sensitivity;
        const char* sound;
        const char* aim;
    };
    // The rows run in order on one menu, each starting where the last one ended. Sound moves by
    // 0.1: 0.8 becomes 0.9, five more presses stop at 1.0, and twelve down reach 0 after ten. Aim
    // moves by 0.25: from 1.25, twenty down reach 0.25 after four, and thirty up reach 4.0 after
    // fifteen.
    const Case cases[] = {
        {"Sound/More", 1, 0.9f, 1.0f, "SOUND 90%", "AIM 1.00x"},
        {"Sound/More", 5, 1.0f, 1.0f, "SOUND 100%", "AIM 1.00x"},  // stops at full
        {"Sound/Less", 12, 0.0f, 1.0f, "SOUND 0%", "AIM 1.00x"},   // and at silence
        {"Aim/More", 1, 0.0f, 1.25f, "SOUND 0%", "AIM 1.25x"},
        {"Aim/Less", 20, 0.0f, 0.25f, "SOUND 0%", "AIM 0.25x"},
        {"Aim/More", 30, 0.0f, 4.0f, "SOUND 0%", "AIM 4.00x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Each press must land even when the value is already at its limit: the button stays
        // pressable and the value stays put.
        for (int i = 0; i < c.presses; ++i) ASSERT_TRUE(Press(c.button));
        EXPECT_FLOAT_EQ(service.values().volume, c.volume);
        EXPECT_FLOAT_EQ(service.values().aimSensitivity, c.sensitivity);
        EXPECT_EQ(Shown("Sound/Value"), c.sound);
        EXPECT_EQ(Shown("Aim/Value"), c.aim);
        // The file is read while the menu is still open, so saving only on close would fail here.
        EXPECT_EQ(game::LoadSettingsFile(file), service.values()) << "written as it changed";
    }
    fs::remove_all(dir);
}

TEST_F(PauseMenuTest, QuitEndsTheRunFromTheMenu) {
    menu->Open();
    EXPECT_FALSE(engine.quitRequested());
    ASSERT_TRUE(Press("Panel/Quit"));
    EXPECT_TRUE(engine.quitRequested());
}

TEST(PauseMenuWithoutTemplate, ContentWithoutAMenuPlacesNoneAndFramesRun) {
    testing_support::TempContent folder;
    folder.Write("scenes/Main.json", R"({"objects": []})");
    engine::ContentLibrary content(folder.dir());
    engine::Engine engine;
    engine.SetContent(&content);
    // The scene holds no objects, so Install has no menu to place and answers null.
    // RunFrameUnlessPaused must then take the absence of a menu as not paused.
    EXPECT_EQ(game::PauseMenu::Install(engine), nullptr);
    EXPECT_TRUE(game::RunFrameUnlessPaused(engine));
}

}  // namespace
