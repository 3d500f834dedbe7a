/*
 * Works out the next single tap in the weapon shop purely from what its widgets show. TapNext
 * scans the shop's buttons, drops those that Reachable says a click would miss, and sorts the rest
 * into locked and owned by their icons and numbers; Tap then sends the click through the UI. The
 * flags and tried_ carry the memory of a visit from call to call, so Begin has to come before the
 * first TapNext of a visit.
 */
#include "frontend/autoplay_shopper.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <type_traits>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_input.h"
#include "frontend/ui_collect.h"
#include "game/interface/ui_manager.h"
#include "game/interface/weapon_selection_ui_manager.h"
#include "game/interface/weapon_ui_info.h"

namespace frontend {
namespace {

// A whole number as the screen shows it; nothing for any other text.
std::optional<int> NumberOn(const engine::Ref<engine::Text>& text) {
    if (!text) return std::nullopt;
    const std::string& s = text->text;
    int value = 0;
    // from_chars stops at the first character that does not fit a number, so the end check turns
    // away partial ones: "120" gives 120, while "1,200" stops after the 1 and gives nothing. Empty
    // or overflowing text sets the error.
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

bool Shown(const engine::Object* o) {
    return o && o->activeInHierarchy();
}

template <typename T>
bool Shown(const engine::Ref<T>& element) {
    const T* e = element.Get();
    // An Object is tested itself, a component through the object it sits on.
    if constexpr (std::is_same_v<T, engine::Object>)
        return Shown(e);
    else
        return e && Shown(&e->object());
}

// A locked weapon shows the coin icon beside its price.
bool Locked(const game::WeaponUIInfo& b) {
    return Shown(b.CoinImage);
}

// An owned weapon shows its place in the loadout, and no number when it is not in it.
bool OwnedOutsideTheLoadout(const game::WeaponUIInfo& b) {
    return !Locked(b) && !Shown(b.WeaponNumber);
}

}  // namespace

void AutoplayShopper::Begin() {
    bought_ = followedHand_ = selected_ = false;
    tried_.clear();
}

bool AutoplayShopper::Open() const {
    const game::WeaponSelectionUIManager* shop = game::WeaponSelectionUIManager::instance;
    if (!shop) return false;
    for (const auto& button : shop->weapons)
        if (Shown(button)) return true;
    return false;
}

engine::Button* AutoplayShopper::Reachable(const game::WeaponUIInfo& shown) const {
    engine::Button* own = shown.GetComponent<engine::Button>();
    if (!own || !own->CanPress()) return nullptr;
    const glm::vec2 centre = engine::ButtonCentre(*own, screen_);
    // ButtonUnder must name this very button; otherwise the click would land on something else.
    return engine::ButtonUnder(engine_, centre, screen_) == own ? own : nullptr;
}

bool AutoplayShopper::Tap(const engine::Button& button) {
    return PressUiAt(engine_, glm::ivec2(screen_), engine::ButtonCentre(button, screen_));
}

bool AutoplayShopper::TapNext() {
    const game::WeaponSelectionUIManager* shop = game::WeaponSelectionUIManager::instance;
    if (!shop || !Open()) return false;
    const game::UIManager* ui = game::UIManager::instance;
    const std::optional<int> coins = ui ? NumberOn(ui->CoinText) : std::nullopt;

    const game::WeaponUIInfo* pointedAt = nullptr;
    engine::Button* outside = nullptr;
    for (const auto& ref : shop->weapons) {
        const game::WeaponUIInfo* b = ref.Get();
        if (!b || !Shown(&b->object())) continue;
        engine::Button* press = Reachable(*b);
        if (!press) continue;
        if (Locked(*b)) {
            // A locked weapon is tapped once a visit: a purchase that did not go through (the
            // counter showed more than the balance) is not tried again and again.
            if (std::find(tried_.begin(), tried_.end(), b->weapon) != tried_.end()) continue;
            const std::optional<int> price = NumberOn(b->WeaponNumber);
            // The first affordable one in shop order ends the scan: with 80 coins, a price of 50
            // is tapped, while one of 100 is only a candidate for the hand. An unreadable balance
            // or price buys nothing.
            if (coins && price && *price <= *coins) {
                bought_ = true;
                tried_.push_back(b->weapon);
                return Tap(*press);
            }
            if (!pointedAt) pointedAt = b;
        } else if (OwnedOutsideTheLoadout(*b) && !outside) {
            outside = press;
        }
    }
    if (ui && Shown(ui->TutorialHand) && pointedAt && !followedHand_) {
        // Marked before the tap, so a tap that reaches no button is not repeated this visit.
        followedHand_ = true;
        tried_.push_back(pointedAt->weapon);
        // Reachable gives no null here: the loop found this button reachable and nothing was
        // tapped since.
        return Tap(*Reachable(*pointedAt));
    }
    if (!bought_ && !selected_ && outside) {
        selected_ = true;
        return Tap(*outside);
    }
    return false;
}

}  // namespace frontend
