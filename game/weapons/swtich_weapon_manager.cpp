/*
 * Rotates the player through the loadout while the game is in play. Wake loads the loadout from
 * GameKeys and FirstFrame sets the first period, but Frame counts nothing down until a first
 * SwitchWeapon call has run its routine and set start_. From then on each expired period asks for
 * the next switch, which stops all weapons, starts the new one's turn and updates the slots. The
 * shop's BuyWeapon edits and saves the same CurrentWeapons list, so a selection takes effect in
 * the rotation already under way.
 */
#include "game/weapons/swtich_weapon_manager.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/media/audio_source.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/analytics/run_summary.h"
#include "game/flow/game_keys.h"
#include "game/flow/game_manager.h"
#include "game/flow/player_manager.h"
#include "game/flow/require.h"
#include "game/interface/sounds_manager.h"
#include "game/interface/ui_manager.h"
#include "game/interface/weapon_selected_ui_info.h"
#include "game/interface/weapon_selection_ui_manager.h"
#include "game/levels/level_info.h"
#include "game/levels/level_manager.h"
#include "game/player/player_controller.h"
#include "game/weapons/weapon_info.h"
#include "game/weapons/weapon_kinds.h"

namespace game {
namespace {
const engine::RecordRegistration<weapons_> kWeaponsRecord("weapons_", [](auto& t) {
    t.Field("switchtime", &weapons_::switchtime);
    t.Field("weapon", &weapons_::weapon, Weapon::All);
});
const engine::Registration<SwtichWeaponManager> kRegistration("SwtichWeaponManager", [](auto& t) {
    t.Field("weapon", &SwtichWeaponManager::weapon);
    t.Field("timerText", &SwtichWeaponManager::timerText);
    t.Field("AS", &SwtichWeaponManager::AS);
    t.Operation("StopWeapons", &SwtichWeaponManager::StopWeapons);
    t.Operation("SwitchWeapon", &SwtichWeaponManager::SwitchWeapon);
});

// Must not be empty: FirstFrame and DelaySwitchWeapon index the loadout without checking its size,
// and this list is also the fallback for an unusable stored one.
CurrentSelectedWeapons FirstLoadout() {
    CurrentSelectedWeapons first;
    first.Weapons.push_back(Weapon::Arrow);
    first.Weapons.push_back(Weapon::Sword);
    return first;
}

PlayerController& CurrentPlayer() {
    return PlayerManager::Current();
}
GameKeys& Keys() {
    return Require(GameKeys::instance, "GameKeys");
}
}  // namespace

// Trailing zeros are dropped: 2.0 gives "2", 0.5 gives "0.5", and 12.3456789 is rounded to
// "12.34568". Seven digits with sign and exponent fit easily in the buffer.
std::string FormatTimer(float seconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(seconds));
    return buffer;
}

void SwtichWeaponManager::Wake() {
    instance = this;
    FirstTimeWeaponSelect();
    // One before the start, so that the first switch's increment lands on entry 0.
    counter = -1;
}

void SwtichWeaponManager::OnDestroy() {
    // Another instance may have taken over in its own Wake; its pointer must survive this one's
    // destruction.
    if (instance == this) instance = nullptr;
}

void SwtichWeaponManager::FirstTimeWeaponSelect() {
    GameKeys& keys = Keys();
    if (!keys.HasKeyCurrentSelectedWeapons()) {
        CurrentWeapons = FirstLoadout();
        keys.SetCurrentSelectedWeapons(CurrentWeapons);
        return;
    }
    // A stored loadout that does not parse or is empty is played as the first one; the stored
    // text is left as it is until the loadout next changes.
    try {
        CurrentWeapons = keys.GetCurrentSelectedWeapons();
    } catch (const std::exception& e) {
        spdlog::error("stored loadout ignored: {}", e.what());
        CurrentWeapons = FirstLoadout();
        return;
    }
    if (CurrentWeapons.Weapons.empty()) {
        spdlog::error("stored loadout is empty; playing the first loadout");
        CurrentWeapons = FirstLoadout();
    }
}

// The first matching entry wins. A weapon without an entry gets 0, so its period is over at the
// next counted frame.
float SwtichWeaponManager::GetTime(Weapon::Weapon_ w) const {
    for (const weapons_& entry : weapon)
        if (entry.weapon == w) return entry.switchtime;
    return 0.0f;
}

void SwtichWeaponManager::FirstFrame() {
    timeleft = totaltime = GetTime(CurrentWeapons.Weapons[0]);
}

void SwtichWeaponManager::Frame() {
    GameManager* gm = GameManager::instance;
    // The timer stands still outside play and before the first switch, and the text and slot below
    // are not refreshed either.
    if (!gm || !gm->IsGamePlayState() || !start_) return;
    timeleft -= engine().time().delta;
    if (timeleft <= 0.0f) {
        // The period that follows lasts the time of the weapon whose period just ended.
        const size_t ended = static_cast<size_t>(std::max(counter, 0));
        // Here counter still names the old weapon, because SwitchWeapon only moves it on later, in
        // its routine. With 5 s for the arrow and 8 s for the sword, the arrow's end gives the
        // sword 5 s, and the sword's end gives the arrow 8 s.
        timeleft = totaltime =
            ended < CurrentWeapons.Weapons.size() ? GetTime(CurrentWeapons.Weapons[ended]) : 0.0f;
        SwitchWeapon(0.0f);
    }
    if (auto* text = timerText.Get()) {
        timerBuffer_ = FormatTimer(timeleft);
        if (text->text != timerBuffer_) text->text = timerBuffer_;
    }
    // The active slot greys over as its period runs out.
    if (WeaponSelectedUIInfo* slot = CurrentSelectWeaponUI.Get()) {
        // With 2 s left of 8 the slot is 0.75 grey. A zero total counts as fully elapsed, which
        // also avoids dividing by zero.
        const float elapsed = totaltime > 0.0f ? 1.0f - timeleft / totaltime : 1.0f;
        slot->GreyImage->SetFillAmount(std::clamp(elapsed, 0.0f, 1.0f));
    }
}

// One switch can be pending at a time; two would move the counter on twice and skip a weapon.
void SwtichWeaponManager::SwitchWeapon(float time) {
    StopRoutine(SwitchWeaponCor);
    SwitchWeaponCor = StartRoutine(DelaySwitchWeapon(time));
}

// No manager or no current level counts as normal time.
bool SwtichWeaponManager::InExtraTime() const {
    LevelManager* lm = LevelManager::instance;
    LevelInfo* level = lm ? lm->CurrentLevel.Get() : nullptr;
    return level && level->ExtraTime;
}

engine::Routine SwtichWeaponManager::DelaySwitchWeapon(float time) {
    co_await engine::WaitSeconds{time};
    if (InExtraTime()) {
        // "Destroy Everything": restart the first weapon (a nuke with three or more) every second.
        if (CurrentWeapons.Weapons.size() > 2) CurrentWeapons.Weapons[0] = Weapon::Nuke;
        counter = 0;
        if (UIManager* ui = UIManager::instance)
            if (auto* panel = ui->CurrentSelectedWeaponDialogue.Get()) panel->SetActive(false);
        // Overwriting the entries makes GetTime return 1 for each listed weapon, so Frame restarts
        // the turn every second.
        for (weapons_& entry : weapon) entry.switchtime = 1.0f;
        // The period already running is cut too, or the first quick restart would wait for the
        // old, longer time to pass.
        if (timeleft > 1.0f) timeleft = 1.0f;
    } else {
        counter += 1;
        // With two weapons the counter goes -1, 0, 1, 0. The size is cast to int so that the
        // comparison stays signed.
        if (counter > static_cast<int>(CurrentWeapons.Weapons.size()) - 1) counter = 0;
    }
    start_ = true;
    // Has to precede the new turn: afterwards it would stop the weapon just started, and without
    // it the old weapon would go on attacking beside the new one.
    StopWeapons();
    const Weapon::Weapon_ active = CurrentWeapons.Weapons[static_cast<size_t>(counter)];
    AttackWithSelectedWeapon(active);
    WeaponSelectionUIManager* slots = WeaponSelectionUIManager::instance;
    // Without a selection screen the rotation still works; only the slot marking is left out.
    if (!slots) co_return;
    // The slots already used in this cycle stay grey; a new cycle clears them all.
    if (counter != 0) {
        // CurrentSelectWeaponUI still points to the outgoing weapon's slot, so it is greyed before
        // the reference moves to the new one.
        if (WeaponSelectedUIInfo* previous = CurrentSelectWeaponUI.Get())
            previous->GreyImage->SetFillAmount(1.0f);
    } else {
        slots->OnOffAllTimeIndicatorWeaponSelectedUIBtnsInfo(false);
    }
    CurrentSelectWeaponUI = slots->GetWeaponSelectedUIInfo(active);
    slots->UpdateBtnsSelectedUI();
    slots->UpdateSelectedBtnUI(CurrentSelectWeaponUI.Get(), true);
}

void SwtichWeaponManager::StopWeapons() {
    StopEveryWeapon();
}

void SwtichWeaponManager::AttackWithSelectedWeapon(Weapon::Weapon_ w) {
    PlayerController& player = CurrentPlayer();
    player.SelectedWeapon = w;
    // A value that names no weapon starts nothing and sounds nothing.
    const WeaponKind* kind = FindWeaponKind(w);
    if (!kind) return;
    kind->StartTurn(player);
    // Extra time restarts a turn every second, and the switch sound would repeat with each of
    // them.
    if (!InExtraTime())
        if (SoundsManager* sounds = SoundsManager::instance)
            sounds->PlaySound(sounds->WeaponSwitchSound, AS.Get(), 1.0f);
}

int SwtichWeaponManager::LoadoutCapacity() const {
    if (const WeaponSelectionUIManager* slots = WeaponSelectionUIManager::instance) return slots->SlotCount();
    return kDefaultLoadoutSlots;
}

void SwtichWeaponManager::AddNewWeapon(Weapon::Weapon_ w) {
    auto& list = CurrentWeapons.Weapons;
    // At least 1, so the full branch below is reached only with a non-empty list; at capacity 0 an
    // empty list would get there and begin() + 1 would pass its end.
    const size_t capacity = static_cast<size_t>(std::max(LoadoutCapacity(), 1));
    if (list.size() < capacity) {
        list.push_back(w);
    } else {
        // Rotating brings the oldest entry to the back, where it is overwritten. Adding a grenade
        // to a full arrow, sword, nuke gives sword, nuke, arrow and then sword, nuke, grenade.
        std::rotate(list.begin(), list.begin() + 1, list.end());
        list.back() = w;
    }
    Keys().SetCurrentSelectedWeapons(CurrentWeapons);
}

void SwtichWeaponManager::BuyWeapon(Weapon::Weapon_ w, engine::AudioSource* buttonSource) {
    if (SoundsManager* sounds = SoundsManager::instance)
        sounds->PlaySound(sounds->WeaponUpgradeSound, buttonSource, 0.5f);
    // A weapon already in the loadout gets the sound only: no duplicate entry, no count and no
    // redraw.
    if (AlreadyExistInCurrentWeapon(w)) return;
    GameKeys& keys = Keys();
    const WeaponKind* kind = FindWeaponKind(w);
    const char* name = kind ? kind->name : "unknown";
    // A nonzero status means the weapon is owned, so it is selected without touching the coins.
    if (keys.GetWeaponLockStatus(w) != 0) {
        AddNewWeapon(w);
        CountInRun(engine(), "selections", name);
    } else {
        const int before = keys.GetCoins();
        if (kind) kind->Buy(before);
        // Buy's outcome is read from the lock status, not from a result: still zero means no
        // purchase, and nothing is counted. The price paid is the difference in balance, so 500
        // before and 200 after counts 300 coins.
        if (keys.GetWeaponLockStatus(w) != 0) {
            const int after = keys.GetCoins();
            CountInRun(engine(), "purchases", name);
            CountInRun(engine(), "coinsSpent", before - after);
            CountInRun(engine(), "purchaseBalances",
                       std::string(name) + ": " + std::to_string(before) + " -> " + std::to_string(after));
        }
        // Stands outside the success check, so a press that bought nothing ends the tutorial as
        // well.
        if (keys.GetFirstWeaponBuyTutorialCheck() == 0) {
            keys.SetFirstWeaponBuyTutorialCheck(1);
            if (WeaponSelectionUIManager* shop = WeaponSelectionUIManager::instance)
                shop->ForceFullTutorial(false);
        }
    }
    if (WeaponSelectionUIManager* shop = WeaponSelectionUIManager::instance) {
        shop->UpdateBtns();
        shop->UpdateBtnsSelectedUI();
    }
}

bool SwtichWeaponManager::AlreadyExistInCurrentWeapon(Weapon::Weapon_ w) const {
    return AlreadyExistInCurrentWeaponIndexNumber(w) >= 0;
}

int SwtichWeaponManager::AlreadyExistInCurrentWeaponIndexNumber(Weapon::Weapon_ w) const {
    const auto& list = CurrentWeapons.Weapons;
    auto it = std::find(list.begin(), list.end(), w);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

bool SwtichWeaponManager::isAWeapon(const engine::Object& tag_) {
    return HasWeaponTag(tag_);
}

void SwtichWeaponManager::StopEnableDisableMesh_Cor(WeaponInfo& WI) {
    // Stop without emptying the handle: a later stop of a finished routine does nothing.
    engine::RoutineHandle copy = WI.EnableDisableMesh_Cor;
    StopRoutine(copy);
}

void SwtichWeaponManager::EnableDisableMesh(WeaponInfo& WI, bool value, float time) {
    // The older request has to go first, or its delayed SetActive could come after this one and
    // undo it.
    StopEnableDisableMesh_Cor(WI);
    WI.EnableDisableMesh_Cor =
        StartRoutine(DelayEnableDisableMesh(engine::Ref<WeaponInfo>(&WI), value, time));
}

engine::Routine SwtichWeaponManager::DelayEnableDisableMesh(engine::Ref<WeaponInfo> WI, bool value,
                                                            float time) {
    co_await engine::WaitSeconds{time};
    // The weapon may have been destroyed during the wait; then there is nothing left to switch.
    if (WeaponInfo* target = WI.Get()) target->object().SetActive(value);
}

}  // namespace game
