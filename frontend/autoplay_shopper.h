#pragma once
// The autoplay's visit to the weapon shop of the main menu. It reads the shop off the screen as a
// player does: a button with a coin icon is a locked weapon with its price beside the icon, an
// owned weapon without a number is not in the loadout, and the coin counter is the balance. It
// taps, one tap a call, in this order:
//   1. a locked weapon it can afford (each locked weapon once a visit);
//   2. while the tutorial's hand is up, the locked weapon the hand points at, once;
//   3. when it bought nothing this visit, one owned weapon that is not in the loadout, once.
// A tap goes through the same path as a player's click, at the button's centre, and only to a
// button that nothing covers there (the tutorial's backdrop covers all but the lifted button).
#include <vector>

#include <glm/glm.hpp>

#include "game/weapons/weapon.h"

namespace engine {
class Engine;
class Button;
}  // namespace engine

namespace game {
class WeaponUIInfo;
}

namespace frontend {

class AutoplayShopper {
  public:
    AutoplayShopper(engine::Engine& engine, glm::vec2 screenSize) : engine_(engine), screen_(screenSize) {}

    // A new visit to the main menu: what was done in the last one no longer counts.
    void Begin();
    // Is a shop on the screen?
    bool Open() const;
    // Makes the next tap on the shop; false when there is nothing left to tap this visit, or when
    // the tap reached no button after all, which a click would take as the start.
    bool TapNext();

  private:
    // The button's press, when a tap at its centre would reach it; nullptr otherwise.
    engine::Button* Reachable(const game::WeaponUIInfo& shown) const;
    // A click at the button's centre; true when a button took it.
    bool Tap(const engine::Button& button);

    engine::Engine& engine_;
    glm::vec2 screen_;
    bool bought_ = false;
    bool followedHand_ = false;
    bool selected_ = false;
    // The locked weapons tapped this visit.
    std::vector<game::Weapon::Weapon_> tried_;
};

}  // namespace frontend
