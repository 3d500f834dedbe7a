/*
 * Draws the weapon shop's buttons and the loadout slots, and lifts one shop button out of its list
 * for the tutorial. Wake records each button's home position and then draws both groups; later
 * changes to locks, prices or the loadout show only when the update methods are called again. The
 * weapon table and loadout come from the switch manager, lock state and prices from GameKeys, and
 * pictures and names from UIManager's records. A delayed tutorial request waits in a routine
 * before it reaches ForceFullTutorial, which either lifts the button or puts the buttons back.
 */
#include "game/interface/weapon_selection_ui_manager.h"

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/flow/game_keys.h"
#include "game/flow/require.h"
#include "game/interface/ui_manager.h"
#include "game/interface/weapon_selected_ui_info.h"
#include "game/interface/weapon_ui_info.h"
#include "game/weapons/swtich_weapon_manager.h"

namespace game {
namespace {
const engine::Registration<WeaponSelectionUIManager> kRegistration("WeaponSelectionUIManager", [](auto& t) {
    t.Field("weapons", &WeaponSelectionUIManager::weapons);
    t.Field("selectweapons", &WeaponSelectionUIManager::selectweapons);
    t.Operation("UpdateBtns", &WeaponSelectionUIManager::UpdateBtns);
    t.Operation("UpdateBtnsSelectedUI", &WeaponSelectionUIManager::UpdateBtnsSelectedUI);
    t.Operation("ForceFullTutorial", &WeaponSelectionUIManager::ForceFullTutorial);
});

// The button the tutorial lifts: the third.
constexpr size_t kTutorialButton = 2;

GameKeys& Keys() {
    return Require(GameKeys::instance, "GameKeys");
}
SwtichWeaponManager& Switcher() {
    return Require(SwtichWeaponManager::instance, "SwtichWeaponManager");
}

// The first record wins if a weapon is listed twice. The result is null both without a UIManager
// and for a weapon with no record, which the getters turn into a null sprite or an empty name.
const WeaponSelectionUISprite_* RecordOf(Weapon::Weapon_ w) {
    const UIManager* ui = UIManager::instance;
    if (!ui) return nullptr;
    for (const WeaponSelectionUISprite_& record : ui->WeaponSelectionUIInformation)
        if (record.weapon == w) return &record;
    return nullptr;
}

// A base sprite of UIManager; without the interface manager the authored sprite stays.
void SetBase(engine::Image& image, const std::shared_ptr<engine::Sprite> UIManager::*sprite) {
    if (const UIManager* ui = UIManager::instance) image.sprite = ui->*sprite;
}

// Only x and y are written, so the object keeps its depth.
void SetAnchoredPosition(engine::Object& o, glm::vec2 at) {
    o.transform().localPosition.x = at.x;
    o.transform().localPosition.y = at.y;
}
}  // namespace

void WeaponSelectionUIManager::Wake() {
    instance = this;
    // Entry i belongs to weapons[i], and ForceFullTutorial reads it back by the same index, so the
    // button list must keep its size and order after Wake.
    weaponPosition.clear();
    for (const auto& button : weapons) {
        const glm::vec3 at = button->transform().localPosition;
        weaponPosition.emplace_back(at.x, at.y);
    }
    if (selectweapons.empty())
        spdlog::error("WeaponSelectionUIManager has no loadout slots: nothing shows the loadout");
    // The switch manager's instance must already be set when this Wake runs, and so must GameKeys'
    // for the drawing below.
    const size_t table = Switcher().weapon.size();
    if (weapons.size() > table)
        spdlog::error(
            "WeaponSelectionUIManager has {} shop buttons for {} weapons: the extra ones are hidden",
            weapons.size(), table);
    // A draw made before UIManager has set its instance finds no records, so weapon pictures and
    // names stay empty until the next update.
    UpdateBtns();
    UpdateBtnsSelectedUI();
}

void WeaponSelectionUIManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

std::shared_ptr<engine::Sprite> WeaponSelectionUIManager::GetSprite(Weapon::Weapon_ w) {
    const WeaponSelectionUISprite_* record = RecordOf(w);
    return record ? record->weaponsprite : nullptr;
}

std::shared_ptr<engine::Sprite> WeaponSelectionUIManager::GetSelectedSprite(Weapon::Weapon_ w) {
    const WeaponSelectionUISprite_* record = RecordOf(w);
    return record ? record->selectedweaponsprite : nullptr;
}

std::string WeaponSelectionUIManager::GetName(Weapon::Weapon_ w) {
    const WeaponSelectionUISprite_* record = RecordOf(w);
    return record ? record->weaponname : std::string();
}

// Button i shows table entry i, so the shop follows the table's order. With eight buttons and six
// weapons, buttons 6 and 7 are switched off.
void WeaponSelectionUIManager::UpdateBtns() {
    const std::vector<weapons_>& table = Switcher().weapon;
    for (size_t i = 0; i < weapons.size(); ++i) {
        WeaponUIInfo& button = *weapons[i];
        if (i >= table.size()) {
            button.object().SetActive(false);
            continue;
        }
        button.weapon = table[i].weapon;
        DrawButton(button);
    }
}

void WeaponSelectionUIManager::DrawButton(WeaponUIInfo& button) {
    GameKeys& keys = Keys();
    const Weapon::Weapon_ w = button.weapon;
    // One text serves two purposes: the loadout place of an unlocked weapon, or the price of a
    // locked one, where the coin image is shown as well.
    engine::Text& number = *button.WeaponNumber;
    if (keys.GetWeaponLockStatus(w) != 0) {
        const int place = Switcher().AlreadyExistInCurrentWeaponIndexNumber(w);
        SetBase(*button.BaseImage, &UIManager::WeaponSelectionUIBaseUnlockWeaponSprite);
        // The place counts from zero and is negative for a weapon outside the loadout. Place 0
        // reads "1"; -1 would read "0", but the text is then hidden below.
        number.text = std::to_string(place + 1);
        button.WeaponImage->sprite = GetSprite(w);
        button.WeaponName->text = GetName(w);
        button.CoinImage->object().SetActive(false);
        number.object().SetActive(place >= 0);
    } else {
        SetBase(*button.BaseImage, &UIManager::WeaponSelectionUIBaseLockWeaponSprite);
        number.text = std::to_string(keys.GetWeaponPrice(w));
        SetBase(*button.WeaponImage, &UIManager::WeaponSelectionUIWeaponImageLockSprite);
        button.WeaponName->text = "??";
        button.CoinImage->object().SetActive(true);
    }
    // Sizing comes after the sprites are assigned, because the native size is that of the sprite
    // currently set.
    button.BaseImage->SetNativeSize();
    button.WeaponImage->SetNativeSize();
}

// With four slots and a loadout of two, slots 2 and 3 are hidden. The used ones are all drawn as
// not selected, so the active weapon has to be marked again afterwards through
// UpdateSelectedBtnUI.
void WeaponSelectionUIManager::UpdateBtnsSelectedUI() {
    const std::vector<Weapon::Weapon_>& loadout = Switcher().CurrentWeapons.Weapons;
    for (size_t i = 0; i < selectweapons.size(); ++i) {
        WeaponSelectedUIInfo& slot = *selectweapons[i];
        const bool used = i < loadout.size();
        slot.object().SetActive(used);
        if (!used) continue;
        // This must be set before the redraw, which picks the picture from the slot's weapon.
        slot.weapon = loadout[i];
        UpdateSelectedBtnUI(&slot, false);
    }
}

void WeaponSelectionUIManager::UpdateSelectedBtnUI(WeaponSelectedUIInfo* WS, bool Select) {
    // Accepting null lets callers pass on the result of GetWeaponSelectedUIInfo untested.
    if (!WS) return;
    engine::Image& picture = *WS->WeaponImage;
    picture.transform().localScale = glm::vec3(1.0f);
    SetBase(*WS->BaseImage, Select ? &UIManager::WeaponSelectionUCurrentWeaponSelectedBaseSprite
                                   : &UIManager::WeaponSelectionUCurrentWeaponNotSelectedBaseSprite);
    WS->BaseImage->SetNativeSize();
    picture.sprite = GetSelectedSprite(WS->weapon);
    picture.SetNativeSize();
}

// Slots hidden by a short loadout are searched too and keep the weapon they last held, so the slot
// returned may be inactive.
WeaponSelectedUIInfo* WeaponSelectionUIManager::GetWeaponSelectedUIInfo(Weapon::Weapon_ W) const {
    for (const auto& slot : selectweapons)
        if (WeaponSelectedUIInfo* s = slot.Get(); s && s->weapon == W) return s;
    return nullptr;
}

// The argument has no effect: true and false alike empty the grey cover of every slot.
void WeaponSelectionUIManager::OnOffAllTimeIndicatorWeaponSelectedUIBtnsInfo(bool /*value*/) {
    for (const auto& slot : selectweapons) slot->GreyImage->SetFillAmount(0.0f);
}

void WeaponSelectionUIManager::ForceFullTutoriaDelay(bool value, float time) {
    // A wait still pending is dropped, so only the latest request takes effect.
    StopRoutine(ForceFullTutorialCor);
    ForceFullTutorialCor = StartRoutine(DelayForceFullTutorial(value, time));
}

// When value is false, the final call reaches StopRoutine on ForceFullTutorialCor; clearing the
// handle first keeps this routine from stopping itself.
engine::Routine WeaponSelectionUIManager::DelayForceFullTutorial(bool value, float time) {
    co_await engine::WaitSeconds{time};
    ForceFullTutorialCor.Reset();  // done waiting: an end of the tutorial has nothing left to stop
    ForceFullTutorial(value);
}

void WeaponSelectionUIManager::ForceFullTutorial(bool doit) {
    if (weapons.size() <= kTutorialButton) return;
    UIManager& ui = Require(UIManager::instance, "UIManager");
    if (doit) {
        engine::Object& spot = *ui.TutorialWeaponButtonPositionParent;
        engine::Object& lifted = weapons[kTutorialButton]->object();
        lifted.SetParent(&spot, false);
        // The button's old offset was relative to the shop list, so it is zeroed to sit exactly on
        // the anchor.
        SetAnchoredPosition(lifted, glm::vec2(0.0f));
        spot.SetAsLastSibling();
        ui.TutorialBlackImage->object().SetActive(true);
        Show(ui.TutorialDialogue, true);
        Show(ui.TutorialHand, true);
        // This follows the same call on the anchor, so that the hand comes last if the two share a
        // parent.
        ui.TutorialHand->SetAsLastSibling();
        return;
    }
    // A lift still waiting would come after the press that ended the tutorial and never go away.
    StopRoutine(ForceFullTutorialCor);
    engine::Object& context = *ui.WeaponSelectionUIContext;
    // Every button is put back, not just the lifted one, so ending a tutorial that never lifted
    // anything simply rewrites the home positions.
    for (size_t i = 0; i < weapons.size(); ++i) {
        engine::Object& button = weapons[i]->object();
        if (button.parent() != &context) button.SetParent(&context, false);
        SetAnchoredPosition(button, weaponPosition[i]);
    }
    Show(ui.TutorialDialogue, false);
}

}  // namespace game
