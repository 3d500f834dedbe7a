/*
 * Shows and hides the pause panel and edits the shared settings from it. The panel's active flag
 * is the only record of being paused: Open and Resume switch it, IsOpen reads it, and
 * RunFrameUnlessPaused skips the engine's frame while it is set. Each settings change copies the
 * current values, steps one of them, hands the whole set to SettingsService and redraws the texts.
 */
#include "game/flow/pause_menu.h"

#include <cmath>
#include <cstdio>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/ui/text.h"
#include "game/flow/player_settings.h"

namespace game {
namespace {

const engine::Registration<PauseMenu> kRegistration("PauseMenu", [](auto& t) {
    t.Field("Panel", &PauseMenu::Panel);
    t.Field("VolumeText", &PauseMenu::VolumeText);
    t.Field("SensitivityText", &PauseMenu::SensitivityText);
    t.Operation("Resume", &PauseMenu::Resume);
    t.Operation("ChangeVolume", &PauseMenu::ChangeVolume);
    t.Operation("ChangeSensitivity", &PauseMenu::ChangeSensitivity);
    t.Operation("Quit", &PauseMenu::Quit);
});

// Registers a default-constructed service when none is found, so the menu has values to show even
// if nothing was set up before it.
SettingsService& Service(engine::Engine& engine) {
    if (auto* s = engine.services().Find<SettingsService>()) return *s;
    return engine.services().Set(std::make_shared<SettingsService>());
}

}  // namespace

PauseMenu* PauseMenu::Install(engine::Engine& engine) {
    if (instance) return instance;
    const engine::Object* menuTemplate = engine.content().FindTemplate(kTemplate);
    if (!menuTemplate) {
        spdlog::debug("no {} template in the content: Esc quits at once", kTemplate);
        return nullptr;
    }
    engine::Object& menu = engine.Instantiate(*menuTemplate);
    engine.SurviveSceneLoads(menu);
    return menu.GetComponent<PauseMenu>();
}

void PauseMenu::Wake() {
    instance = this;
    // A panel left active in the template would count as paused from the start.
    if (Panel) Panel->SetActive(false);
    ShowValues();
}

void PauseMenu::OnDestroy() {
    if (instance == this) instance = nullptr;
}

bool PauseMenu::IsOpen() const {
    return Panel && Panel->activeSelf();
}

void PauseMenu::Open() {
    // Without a panel IsOpen stays false, so the game cannot be halted with no menu on screen to
    // resume it.
    if (!Panel || IsOpen()) return;
    ShowValues();
    Panel->SetActive(true);
    spdlog::info("paused");
}

void PauseMenu::Resume() {
    if (!IsOpen()) return;
    Panel->SetActive(false);
    spdlog::info("resumed");
}

void PauseMenu::Toggle() {
    IsOpen() ? Resume() : Open();
}

PlayerSettings PauseMenu::Values() const {
    return Service(engine()).values();
}

void PauseMenu::ChangeVolume(float step) {
    PlayerSettings v = Values();
    v.volume += step;
    Service(engine()).Set(v);
    // Redraws from the service and not from v, because Set rounds and clamps: a step up from full
    // volume still shows 100%.
    ShowValues();
}

void PauseMenu::ChangeSensitivity(float step) {
    PlayerSettings v = Values();
    v.aimSensitivity += step;
    Service(engine()).Set(v);
    ShowValues();
}

void PauseMenu::Quit() {
    spdlog::info("quit from the pause menu");
    engine().RequestQuit();
}

void PauseMenu::ShowValues() {
    const PlayerSettings v = Values();
    // Rounded, not truncated, so a float just under a whole percent does not show one too low.
    if (VolumeText) VolumeText->text = "SOUND " + std::to_string(std::lround(v.volume * 100.0f)) + "%";
    if (SensitivityText) {
        char aim[32];
        std::snprintf(aim, sizeof aim, "AIM %.2fx", static_cast<double>(v.aimSensitivity));
        SensitivityText->text = aim;
    }
}

bool RunFrameUnlessPaused(engine::Engine& engine, float realDelta) {
    // With no menu installed every call runs the frame.
    if (PauseMenu::instance && PauseMenu::instance->IsOpen()) return false;
    engine.RunFrame(realDelta);
    return true;
}

}  // namespace game
