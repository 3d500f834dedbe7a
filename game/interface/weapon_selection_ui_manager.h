#pragma once
// The weapon shop of the main menu and the loadout slots: draws the shop buttons from the weapon
// table, the stored lock states and prices, and the slots from the loadout; runs the forced
// first-purchase tutorial, which lifts the third shop button above a dark backdrop with a hand.
// Every redraw reads the store and the loadout afresh; the shop keeps no state of its own.
//
// It wakes after the switch manager (scene order): its first redraw reads the loadout.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "engine/core/routine.h"
#include "game/weapons/weapon.h"

namespace engine {
class Sprite;
}

namespace game {

class WeaponUIInfo;
class WeaponSelectedUIInfo;

class WeaponSelectionUIManager : public engine::Component {
  public:
    static inline WeaponSelectionUIManager* instance = nullptr;

    // Shop buttons in shop order: button i shows entry i of the switch manager's weapon table.
    std::vector<engine::Ref<WeaponUIInfo>> weapons;
    // Loadout slots in loadout order; their count is the loadout capacity.
    std::vector<engine::Ref<WeaponSelectedUIInfo>> selectweapons;

    void Wake() override;
    void OnDestroy() override;

    // Redraws every shop button.
    void UpdateBtns();
    // Redraws the loadout slots from the loadout, none of them selected; hides the unused ones.
    void UpdateBtnsSelectedUI();
    // Redraws one slot (nothing for none) with the selected or the not-selected base.
    void UpdateSelectedBtnUI(WeaponSelectedUIInfo* WS, bool Select);
    // The first slot showing W; nullptr when none does.
    WeaponSelectedUIInfo* GetWeaponSelectedUIInfo(Weapon::Weapon_ W) const;
    // Empties every slot's grey cover, whatever `value` is.
    void OnOffAllTimeIndicatorWeaponSelectedUIBtnsInfo(bool value);
    // After `time` s, ForceFullTutorial(value); replaces a pending one.
    void ForceFullTutoriaDelay(bool value, float time);
    // Starts (true) or ends (false) the first-purchase tutorial; nothing with fewer than 3 buttons.
    void ForceFullTutorial(bool doit);

    // The per-weapon records of UIManager, first match; none (or empty text) without one.
    static std::shared_ptr<engine::Sprite> GetSprite(Weapon::Weapon_ w);
    static std::shared_ptr<engine::Sprite> GetSelectedSprite(Weapon::Weapon_ w);
    static std::string GetName(Weapon::Weapon_ w);

    // The number of loadout slots.
    int SlotCount() const { return static_cast<int>(selectweapons.size()); }

  private:
    void DrawButton(WeaponUIInfo& button);
    engine::Routine DelayForceFullTutorial(bool value, float time);

    // Each button's anchored position as authored, recorded at wake.
    std::vector<glm::vec2> weaponPosition;
    engine::RoutineHandle ForceFullTutorialCor;
};

}  // namespace game
