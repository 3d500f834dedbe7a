/*
 * Builds a small playable scene in the constructor and hands tests raw pointers to its main
 * components. The order there matters: store and platform first, then keys, analytics and
 * interface, then currency and the managers, and last a level that is made the current one.
 * Components that need wiring are added to an inactive object, which is switched on once their
 * fields are set. No frame runs during construction, so a test can still adjust the scene before
 * its first Run(), and afterwards read the SDK calls back through PublisherCalls().
 */
#pragma once
// A gameplay scene built in code: store, SDK recorder, the interface objects UIManager needs, and the
// managers of one play, so the game flow can be driven frame by frame.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/input/touch_input.h"
#include "engine/sdk/platform.h"
#include "engine/store/memory_store.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/analytics/custom_analtyics.h"
#include "game/flow/game_keys.h"
#include "game/flow/game_manager.h"
#include "game/interface/game_currency_handler.h"
#include "game/interface/ui_manager.h"
#include "game/levels/level_info.h"
#include "game/levels/level_manager.h"
#include "game/weapons/swtich_weapon_manager.h"

namespace testing_support {

class PlayFixture : public ::testing::Test {
  protected:
    PlayFixture() {
        engine.SetStore(&store);
        // The recorder pointer is still null here, and PublisherCalls() reads through it later, so
        // this call has to fill it. It also precedes the first component, so nothing wakes without
        // a platform.
        engine::InstallPlatform(engine::MakeRecordingPlatform(recorder), engine.services());
        keys = &engine.CreateObject("GameKeys").AddComponent<game::GameKeys>();
        engine.CreateObject("Analytics").AddComponent<game::CustomAnaltyics>();
        BuildInterface();
        auto& currencyObject = engine.CreateObject("Currency");
        // Kept asleep until GK is set; on an active object the component would wake while GK is
        // still null.
        currencyObject.SetActive(false);
        currency = &currencyObject.AddComponent<game::GameCurrencyHandler>();
        currency->GK = keys;
        currencyObject.SetActive(true);
        switcher = &engine.CreateObject("Switch").AddComponent<game::SwtichWeaponManager>();
        levels = &engine.CreateObject("LevelManager").AddComponent<game::LevelManager>();
        game = &engine.CreateObject("GameManager").AddComponent<game::GameManager>();
        auto& levelObject = engine.CreateObject("Level");
        level = &levelObject.AddComponent<game::LevelInfo>();
        level->LevelName = "Meadow";
        levels->CurrentLevel = level;
    }

    engine::Object& Screen(const char* name, bool active) {
        auto& o = engine.CreateObject(name);
        o.SetActive(active);
        return o;
    }
    engine::Text& TextOn(const char* name) { return engine.CreateObject(name).AddComponent<engine::Text>(); }
    engine::Image& ImageOn(const char* name) {
        return engine.CreateObject(name).AddComponent<engine::Image>();
    }

    void BuildInterface() {
        auto& o = engine.CreateObject("UIManager");
        o.SetActive(false);  // wire before it wakes
        ui = &o.AddComponent<game::UIManager>();
        ui->CoinText = &TextOn("CoinText");
        ui->MainMenuDailogue = &Screen("MainMenu", true);
        ui->MainMenuTapToStartText = &TextOn("TapText");
        ui->GamePlayDailogue = &Screen("GamePlay", false);
        ui->GamePlayInputCanvas = &Screen("Input", false);
        ui->GamePlayLevelText = &TextOn("LevelText");
        ui->GamePlayPlayerHealthDamageShowImage = &ImageOn("Tint");
        // ImageOn() makes active objects, so the damage tint is hidden by hand to start out like
        // the closed screens.
        ui->GamePlayPlayerHealthDamageShowImage->object().SetActive(false);
        ui->GamePlayInformationText = &TextOn("Info");
        ui->GamePlayTimerText = &TextOn("Timer");
        ui->LevelCompleteDailogue = &Screen("LevelComplete", false);
        ui->LevelCompleteCoinText = &TextOn("Award");
        ui->GameOverDailogue = &Screen("GameOver", false);
        // The shop and the loadout start shown, as the main menu does, so a test that finds them
        // hidden knows the game hid them.
        ui->WeaponSelectionUIDialogue = &Screen("Shop", true);
        ui->CurrentSelectedWeaponDialogue = &Screen("Loadout", true);
        ui->TutorialDialogue = &Screen("Tutorial", false);
        ui->TutorialSwipeImage = &ImageOn("Swipe");
        o.SetActive(true);
    }

    void Run(int frames) {
        for (int i = 0; i < frames; ++i) engine.RunFrame();
    }
    // Names of the recorded publisher calls, in order.
    std::vector<std::string> PublisherCalls() const {
        std::vector<std::string> out;
        for (const auto& r : recorder->Of("publisher")) out.push_back(r.call);
        return out;
    }

    // Declared before the engine and therefore destroyed after it, because the engine keeps a
    // plain pointer to the store.
    engine::MemoryStore store;
    std::shared_ptr<engine::CallRecorder> recorder;
    engine::Engine engine;
    // None of these pointers own anything: the engine holds the objects, so a pointer dangles once
    // its object is destroyed.
    game::GameKeys* keys = nullptr;
    game::UIManager* ui = nullptr;
    game::GameCurrencyHandler* currency = nullptr;
    game::SwtichWeaponManager* switcher = nullptr;
    game::LevelManager* levels = nullptr;
    game::GameManager* game = nullptr;
    game::LevelInfo* level = nullptr;
};

}  // namespace testing_support
