/*
 * Registers the interface references as scene fields and implements the level caption and the
 * damage flash. The flash is a fade tween that reads and writes the tint's alpha through a Ref,
 * and every call restarts it from clear. Show is a free helper that other interface code uses to
 * switch an element on or off. Code elsewhere reaches the component through the static instance,
 * which Wake sets and OnDestroy clears.
 */
#include "game/interface/ui_manager.h"

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"

namespace game {
namespace {
// Describes the element type of WeaponSelectionUIInformation, which UIManager registers as a field
// below; each entry ties one weapon to its pictures and name.
const engine::RecordRegistration<WeaponSelectionUISprite_> kSpriteRecord(
    "WeaponSelectionUISprite_", [](auto& r) {
        r.Field("weaponsprite", &WeaponSelectionUISprite_::weaponsprite);
        r.Field("selectedweaponsprite", &WeaponSelectionUISprite_::selectedweaponsprite);
        r.Field("weaponname", &WeaponSelectionUISprite_::weaponname);
        r.Field("weapon", &WeaponSelectionUISprite_::weapon, Weapon::All);
    });

const engine::Registration<UIManager> kRegistration("UIManager", [](auto& t) {
    t.Field("CoinText", &UIManager::CoinText);
    t.Field("CoinImage", &UIManager::CoinImage);
    t.Field("MainMenuDailogue", &UIManager::MainMenuDailogue);
    t.Field("MainMenuTapToStartText", &UIManager::MainMenuTapToStartText);
    t.Field("GamePlayDailogue", &UIManager::GamePlayDailogue);
    t.Field("GamePlayInputCanvas", &UIManager::GamePlayInputCanvas);
    t.Field("GamePlayLevelText", &UIManager::GamePlayLevelText);
    t.Field("GamePlayProgressBarBackGroundImage", &UIManager::GamePlayProgressBarBackGroundImage);
    t.Field("GamePlayPlayerHealthBar", &UIManager::GamePlayPlayerHealthBar);
    t.Field("GamePlayPlayerHealthDamageShowImage", &UIManager::GamePlayPlayerHealthDamageShowImage);
    t.Field("GamePlayInformationText", &UIManager::GamePlayInformationText);
    t.Field("GamePlayTimerText", &UIManager::GamePlayTimerText);
    t.Field("LevelCompleteDailogue", &UIManager::LevelCompleteDailogue);
    t.Field("LevelCompleteCoinInitialPosition", &UIManager::LevelCompleteCoinInitialPosition);
    t.Field("LevelCompleteCoinAnimationPositions", &UIManager::LevelCompleteCoinAnimationPositions);
    t.Field("LevelCompleteCoinText", &UIManager::LevelCompleteCoinText);
    t.Field("GameOverDailogue", &UIManager::GameOverDailogue);
    t.Field("WeaponSelectionUIDialogue", &UIManager::WeaponSelectionUIDialogue);
    t.Field("WeaponSelectionUIContext", &UIManager::WeaponSelectionUIContext);
    t.Field("WeaponSelectionUIBaseUnlockWeaponSprite", &UIManager::WeaponSelectionUIBaseUnlockWeaponSprite);
    t.Field("WeaponSelectionUIBaseLockWeaponSprite", &UIManager::WeaponSelectionUIBaseLockWeaponSprite);
    t.Field("WeaponSelectionUIWeaponImageLockSprite", &UIManager::WeaponSelectionUIWeaponImageLockSprite);
    t.Field("CurrentSelectedWeaponDialogue", &UIManager::CurrentSelectedWeaponDialogue);
    t.Field("WeaponSelectionUCurrentWeaponSelectedBaseSprite",
            &UIManager::WeaponSelectionUCurrentWeaponSelectedBaseSprite);
    t.Field("WeaponSelectionUCurrentWeaponNotSelectedBaseSprite",
            &UIManager::WeaponSelectionUCurrentWeaponNotSelectedBaseSprite);
    t.Field("WeaponSelectionUIInformation", &UIManager::WeaponSelectionUIInformation);
    t.Field("TutorialDialogue", &UIManager::TutorialDialogue);
    t.Field("TutorialSwipeImage", &UIManager::TutorialSwipeImage);
    t.Field("TutorialBlackImage", &UIManager::TutorialBlackImage);
    t.Field("TutorialHand", &UIManager::TutorialHand);
    t.Field("TutorialWeaponButtonPositionParent", &UIManager::TutorialWeaponButtonPositionParent);
    t.Operation("ShowPlayerHealthDamage", &UIManager::ShowPlayerHealthDamage);
});
}  // namespace

void Show(const engine::Ref<engine::Object>& element, bool visible) {
    element->SetActive(visible);
}

void UIManager::Wake() {
    instance = this;
}

void UIManager::OnDestroy() {
    // The pointer is left alone if another UIManager has since claimed it in its own Wake.
    if (instance == this) instance = nullptr;
}

void UIManager::SetLevelNumberText(int Level) {
    // The number is shown as given, with no offset: 7 becomes "Level 7". Callers pass the number
    // the player should see.
    GamePlayLevelText->text = "Level " + std::to_string(Level);
}

void UIManager::ShowPlayerHealthDamage() {
    engine::Image& tint = *GamePlayPlayerHealthDamageShowImage;
    engine::Object& shown = tint.object();
    engine::Tweens& tweens = engine().tweens();
    // A flash in progress stops where it is; its completion never fires.
    tweens.PauseAll(shown);
    // The completion of an earlier flash leaves the object inactive, so each flash has to switch
    // it on again.
    shown.SetActive(true);
    // The fade takes its starting value through get. A leftover alpha of 0.3 from an interrupted
    // flash would otherwise be the level it returns to, instead of clear.
    tint.color.a = 0.0f;
    // The callbacks outlive this call, so each captures its own copy of the Ref and not the local
    // reference.
    engine::Ref<engine::Image> image(&tint);
    auto get = [image] { return image->color.a; };
    auto set = [image](float a) { image->color.a = a; };
    // Each pass lasts 0.2 s. Two Yoyo loops make one pass up to 0.4 and one back to 0, which is
    // 0.4 s in all.
    tweens.FadeTo(shown, get, set, 0.4f, 0.2f)
        .SetEase(engine::Ease::Linear)
        .SetLoops(2, engine::LoopKind::Yoyo)
        .OnComplete([image] {
            // The image may be gone by the time the fade completes, so the Ref is tested before
            // the object is hidden.
            if (engine::Image* i = image.Get()) i->object().SetActive(false);
        });
}

}  // namespace game
