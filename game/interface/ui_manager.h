#pragma once
// The holder of every interface reference: screens, texts, images, sprites and anchor points,
// set in the scene. Its own behaviour is the level caption and the damage flash.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "game/weapons/weapon.h"

namespace engine {
class Text;
class Image;
class Sprite;
}  // namespace engine

namespace game {

// Per weapon: its shop picture, its loadout-slot picture and its display name.
struct WeaponSelectionUISprite_ {
    std::shared_ptr<engine::Sprite> weaponsprite;
    std::shared_ptr<engine::Sprite> selectedweaponsprite;
    std::string weaponname;
    Weapon::Weapon_ weapon = Weapon::Arrow;
};

class UIManager : public engine::Component {
  public:
    static inline UIManager* instance = nullptr;

    engine::Ref<engine::Text> CoinText;
    engine::Ref<engine::Image> CoinImage;
    engine::Ref<engine::Object> MainMenuDailogue;
    engine::Ref<engine::Text> MainMenuTapToStartText;
    engine::Ref<engine::Object> GamePlayDailogue;
    engine::Ref<engine::Object> GamePlayInputCanvas;
    engine::Ref<engine::Text> GamePlayLevelText;
    engine::Ref<engine::Image> GamePlayProgressBarBackGroundImage;
    engine::Ref<engine::Image> GamePlayPlayerHealthBar;
    engine::Ref<engine::Image> GamePlayPlayerHealthDamageShowImage;
    engine::Ref<engine::Text> GamePlayInformationText;
    engine::Ref<engine::Text> GamePlayTimerText;
    engine::Ref<engine::Object> LevelCompleteDailogue;
    engine::Ref<engine::Object> LevelCompleteCoinInitialPosition;
    std::vector<engine::Ref<engine::Object>> LevelCompleteCoinAnimationPositions;
    engine::Ref<engine::Text> LevelCompleteCoinText;
    engine::Ref<engine::Object> GameOverDailogue;
    engine::Ref<engine::Object> WeaponSelectionUIDialogue;
    engine::Ref<engine::Object> WeaponSelectionUIContext;
    std::shared_ptr<engine::Sprite> WeaponSelectionUIBaseUnlockWeaponSprite;
    std::shared_ptr<engine::Sprite> WeaponSelectionUIBaseLockWeaponSprite;
    std::shared_ptr<engine::Sprite> WeaponSelectionUIWeaponImageLockSprite;
    engine::Ref<engine::Object> CurrentSelectedWeaponDialogue;
    std::shared_ptr<engine::Sprite> WeaponSelectionUCurrentWeaponSelectedBaseSprite;
    std::shared_ptr<engine::Sprite> WeaponSelectionUCurrentWeaponNotSelectedBaseSprite;
    std::vector<WeaponSelectionUISprite_> WeaponSelectionUIInformation;
    engine::Ref<engine::Object> TutorialDialogue;
    engine::Ref<engine::Image> TutorialSwipeImage;
    engine::Ref<engine::Image> TutorialBlackImage;
    engine::Ref<engine::Object> TutorialHand;
    engine::Ref<engine::Object> TutorialWeaponButtonPositionParent;

    void Wake() override;
    void OnDestroy() override;

    // The level caption: "Level " and the number.
    void SetLevelNumberText(int Level);
    // Flashes the damage tint: alpha 0 to 0.4 and back twice over 0.4 s, then hides it.
    void ShowPlayerHealthDamage();
};

// Shows or hides an element's scene object; empty references are configuration faults.
void Show(const engine::Ref<engine::Object>& element, bool visible);

}  // namespace game
