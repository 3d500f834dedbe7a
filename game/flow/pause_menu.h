#pragma once
// The pause menu: Esc (or the window losing focus) opens it over whatever is on screen, and while
// it is open the game does not step at all, so play, enemies, timers, routines and tweens all
// stand still. It offers resume, the sound volume, the aim sensitivity and quit. It lives on a
// template of its own that the program places once and keeps across scene loads; the settings it
// changes are the engine's SettingsService (player_settings.h), written at once.
#include "engine/core/component.h"
#include "engine/core/identity.h"

namespace engine {
class Engine;
class Object;
class Text;
}  // namespace engine

namespace game {

struct PlayerSettings;

class PauseMenu : public engine::Component {
  public:
    static inline PauseMenu* instance = nullptr;
    static constexpr const char* kTemplate = "ui/pause_menu";

    // The menu's panel, shown while paused.
    engine::Ref<engine::Object> Panel;
    // Where the current volume and sensitivity are shown.
    engine::Ref<engine::Text> VolumeText;
    engine::Ref<engine::Text> SensitivityText;

    // Places the menu's template once, kept across scene loads; nullptr (and nothing placed) when
    // the content has no such template.
    static PauseMenu* Install(engine::Engine& engine);

    void Wake() override;
    void OnDestroy() override;

    bool IsOpen() const;
    void Open();
    void Resume();
    // Esc: opens a closed menu, closes an open one.
    void Toggle();
    // Steps the volume (0 to 1) or the sensitivity by the argument, as the menu's buttons do.
    void ChangeVolume(float step);
    void ChangeSensitivity(float step);
    // Ends the program after this frame, as closing the window does.
    void Quit();

  private:
    void ShowValues();
    PlayerSettings Values() const;
};

// One frame of the game unless the pause menu is open; true when it ran. The program's loops step
// the game only through this.
bool RunFrameUnlessPaused(engine::Engine& engine, float realDelta = 0.0f);

}  // namespace game
