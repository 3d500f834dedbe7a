#pragma once
// The authored gameplay scene opened on the main menu of a level with the progress a test writes
// into the store, with the shop's parts at hand.
#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "game/interface/ui_manager.h"
#include "game/interface/weapon_selected_ui_info.h"
#include "game/interface/weapon_selection_ui_manager.h"
#include "game/interface/weapon_ui_info.h"
#include "game/weapons/swtich_weapon_manager.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace testing_support {

// What the store holds when the gameplay scene opens on the main menu of a level.
struct ShopProgress {
    using W = game::Weapon::Weapon_;
    int level = 2;
    int coins = 0;
    int tutorialDone = 0;
    std::vector<W> owned = {game::Weapon::Arrow, game::Weapon::Sword};
    std::map<W, int> prices = {
        {game::Weapon::Sword, 5}, {game::Weapon::Nuke, 5}, {game::Weapon::Grenade, 100}};
    const char* loadout = R"({"Weapons":[0,1]})";
};

class WeaponShopFixture : public GameplaySceneFixture {
  protected:
    using W = game::Weapon::Weapon_;

    void Open(const ShopProgress& p) {
        // The first-run initialisation has run already: only what is written here is stored.
        store.SetInt("GameVersion1", 1);
        store.SetInt("Level", p.level);
        store.SetInt("LevelsIndex", std::min(p.level, 3));
        store.SetInt("Coins", p.coins);
        store.SetInt("FirstWeaponBuyTutorialCheck", p.tutorialDone);
        for (int w = 0; w < 4; ++w) {
            const bool owned = std::count(p.owned.begin(), p.owned.end(), static_cast<W>(w)) > 0;
            store.SetInt("WeaponLockStatus" + std::to_string(w), owned ? 1 : 0);
        }
        for (auto [w, price] : p.prices) store.SetInt("WeaponPrice" + std::to_string(w), price);
        store.SetString("CurrentSelectedWeapons", p.loadout);
        // A scene already open is replaced the way the game replaces it, through a retry.
        if (InGameplay())
            Retry();
        else
            OpenGameplay();
    }

    game::WeaponSelectionUIManager& Shop() { return Only<game::WeaponSelectionUIManager>(); }
    game::UIManager& Ui() { return Only<game::UIManager>(); }
    game::SwtichWeaponManager& Switcher() { return Only<game::SwtichWeaponManager>(); }
    game::WeaponUIInfo& ButtonOf(W w) {
        for (const auto& b : Shop().weapons)
            if (b->weapon == w) return *b;
        throw std::runtime_error("no shop button shows the weapon");
    }
    engine::Button& PressableOf(W w) { return *ButtonOf(w).GetComponent<engine::Button>(); }
    std::vector<W> Loadout() { return Switcher().CurrentWeapons.Weapons; }
    // The weapons the shown loadout slots show, in order.
    std::vector<W> ShownSlots() {
        std::vector<W> out;
        for (const auto& s : Shop().selectweapons)
            if (s->object().activeSelf()) out.push_back(s->weapon);
        return out;
    }
    const game::WeaponSelectionUISprite_& RecordOf(W w) {
        for (const auto& r : Ui().WeaponSelectionUIInformation)
            if (r.weapon == w) return r;
        throw std::runtime_error("no record for the weapon");
    }
    // Is the tutorial's button lifted onto its spot above the backdrop?
    bool Lifted() {
        return Shop().weapons[2]->object().parent() == Ui().TutorialWeaponButtonPositionParent.Get();
    }
};

}  // namespace testing_support
