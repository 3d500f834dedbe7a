#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/media/audio_source.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_input.h"
#include "frontend/pointer_input.h"
#include "frontend/ui_collect.h"
#include "game/analytics/run_summary.h"
#include "game/interface/sounds_manager.h"
#include "game/interface/ui_manager.h"
#include "game/interface/weapon_selected_ui_info.h"
#include "game/interface/weapon_selection_ui_manager.h"
#include "game/interface/weapon_ui_info.h"
#include "game/weapons/swtich_weapon_manager.h"
#include "tests/game/interface/weapon_shop_fixture.h"

namespace {

using game::Weapon;
using W = Weapon::Weapon_;

constexpr glm::vec2 kScreen{1280, 720};

using Progress = testing_support::ShopProgress;

class WeaponShopTest : public testing_support::WeaponShopFixture {
  protected:
    // Presses the button through its authored event, as a press that reached it does.
    void Press(W w) { ASSERT_TRUE(PressableOf(w).Press()); }
};

// Each button draws what its weapon's state says: owned ones their picture, name and place in the
// loadout; locked ones the lock, "??" and their price beside the coin icon.
TEST_F(WeaponShopTest, OwnedAndLockedButtonsShowWhatTheyAre) {
    Open({.coins = 0,
          .tutorialDone = 1,
          .owned = {Weapon::Arrow, Weapon::Sword, Weapon::Nuke},
          .loadout = R"({"Weapons":[2,0]})"});
    struct Case {
        W weapon;
        bool owned;
        const char* number;
        bool numberShown;
    };
    const Case cases[] = {
        {Weapon::Arrow, true, "2", true},
        {Weapon::Sword, true, "0", false},  // owned, not in the loadout
        {Weapon::Nuke, true, "1", true},
        {Weapon::Grenade, false, "100", true},
    };
    game::UIManager& ui = Ui();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.weapon));
        game::WeaponUIInfo& b = ButtonOf(c.weapon);
        EXPECT_EQ(b.WeaponNumber->text, c.number);
        EXPECT_EQ(b.WeaponNumber->object().activeSelf(), c.numberShown);
        EXPECT_EQ(b.CoinImage->object().activeSelf(), !c.owned);
        if (c.owned) {
            EXPECT_EQ(b.BaseImage->sprite, ui.WeaponSelectionUIBaseUnlockWeaponSprite);
            EXPECT_EQ(b.WeaponImage->sprite, RecordOf(c.weapon).weaponsprite);
            EXPECT_EQ(b.WeaponName->text, RecordOf(c.weapon).weaponname);
        } else {
            EXPECT_EQ(b.BaseImage->sprite, ui.WeaponSelectionUIBaseLockWeaponSprite);
            EXPECT_EQ(b.WeaponImage->sprite, ui.WeaponSelectionUIWeaponImageLockSprite);
            EXPECT_EQ(b.WeaponName->text, "??");
        }
        // Base and picture take their sprites' own size.
        for (engine::Image* image : {b.BaseImage.Get(), b.WeaponImage.Get()})
            EXPECT_EQ(image->GetComponent<engine::RectTransform>()->sizeDelta, image->sprite->size());
    }
    // The button order is the weapon table's.
    ASSERT_EQ(Shop().weapons.size(), Switcher().weapon.size());
    for (size_t i = 0; i < Shop().weapons.size(); ++i)
        EXPECT_EQ(Shop().weapons[i]->weapon, Switcher().weapon[i].weapon);
    EXPECT_EQ(ShownSlots(), (std::vector<W>{Weapon::Nuke, Weapon::Arrow}));

    // The owned weapon outside the loadout joins it: its place shows and the third slot appears.
    Press(Weapon::Sword);
    EXPECT_EQ(Loadout(), (std::vector<W>{Weapon::Nuke, Weapon::Arrow, Weapon::Sword}));
    EXPECT_EQ(ButtonOf(Weapon::Sword).WeaponNumber->text, "3");
    EXPECT_TRUE(ButtonOf(Weapon::Sword).WeaponNumber->object().activeSelf());
    EXPECT_EQ(ShownSlots(), (std::vector<W>{Weapon::Nuke, Weapon::Arrow, Weapon::Sword}));
    for (const auto& slot : Shop().selectweapons)
        EXPECT_EQ(slot->WeaponImage->sprite, RecordOf(slot->weapon).selectedweaponsprite);
    EXPECT_EQ(store.GetString("CurrentSelectedWeapons"), R"({"Weapons":[2,0,1]})");
}

TEST_F(WeaponShopTest, APurchaseAtExactlyThePriceLeavesNothingAndIsSaved) {
    Open({.coins = 5, .tutorialDone = 1, .owned = {Weapon::Arrow}, .loadout = R"({"Weapons":[0]})"});
    Press(Weapon::Sword);
    EXPECT_EQ(store.GetInt("Coins", -1), 0);
    EXPECT_EQ(store.GetInt("WeaponLockStatus1", -1), 1);
    EXPECT_EQ(store.GetString("CurrentSelectedWeapons"), R"({"Weapons":[0,1]})");
    EXPECT_EQ(Ui().CoinText->text, "0");
    EXPECT_EQ(ButtonOf(Weapon::Sword).WeaponName->text, RecordOf(Weapon::Sword).weaponname);
    EXPECT_EQ(ButtonOf(Weapon::Sword).WeaponNumber->text, "2");
    EXPECT_FALSE(ButtonOf(Weapon::Sword).CoinImage->object().activeSelf());
    EXPECT_EQ(ShownSlots(), (std::vector<W>{Weapon::Arrow, Weapon::Sword}));

    // The next play's shop reads it all back from the store.
    Retry();
    EXPECT_EQ(ButtonOf(Weapon::Sword).BaseImage->sprite, Ui().WeaponSelectionUIBaseUnlockWeaponSprite);
    EXPECT_EQ(ButtonOf(Weapon::Sword).WeaponNumber->text, "2");
    EXPECT_EQ(Ui().CoinText->text, "0");
    EXPECT_EQ(ShownSlots(), (std::vector<W>{Weapon::Arrow, Weapon::Sword}));
}

// With every slot taken, the selected weapon goes last and the oldest entry drops out.
// The loadout holds as many weapons as there are slots; with every slot taken, a selected or bought
// weapon goes last and the oldest entry drops out.
TEST_F(WeaponShopTest, AWeaponAddedToAFullLoadoutDropsTheOldest) {
    const std::vector<W> all = {Weapon::Arrow, Weapon::Sword, Weapon::Nuke, Weapon::Grenade};
    struct Case {
        const char* what;
        Progress progress;
        size_t slots;
        W pressed;
        std::vector<W> loadout;
        const char* stored;
        int coins;
    };
    const Case cases[] = {
        {"selected into the authored three slots",
         {.tutorialDone = 1, .owned = all, .loadout = R"({"Weapons":[0,1,2]})"},
         3,
         Weapon::Grenade,
         {Weapon::Sword, Weapon::Nuke, Weapon::Grenade},
         R"({"Weapons":[1,2,3]})",
         0},
        {"bought into the authored three slots",
         {.coins = 100,
          .tutorialDone = 1,
          .owned = {Weapon::Arrow, Weapon::Sword, Weapon::Nuke},
          .loadout = R"({"Weapons":[0,1,2]})"},
         3,
         Weapon::Grenade,
         {Weapon::Sword, Weapon::Nuke, Weapon::Grenade},
         R"({"Weapons":[1,2,3]})",
         0},
        {"selected into a bar of two slots",
         {.tutorialDone = 1, .owned = all, .loadout = R"({"Weapons":[0,1]})"},
         2,
         Weapon::Nuke,
         {Weapon::Sword, Weapon::Nuke},
         R"({"Weapons":[1,2]})",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.progress);
        Shop().selectweapons.resize(c.slots);
        EXPECT_EQ(Switcher().LoadoutCapacity(), static_cast<int>(c.slots));
        Press(c.pressed);
        EXPECT_EQ(Loadout(), c.loadout);
        EXPECT_EQ(store.GetString("CurrentSelectedWeapons"), c.stored);
        EXPECT_EQ(store.GetInt("Coins", -1), c.coins);
        EXPECT_EQ(ShownSlots(), Loadout());
        EXPECT_FALSE(ButtonOf(Weapon::Arrow).WeaponNumber->object().activeSelf());
        EXPECT_EQ(ButtonOf(c.loadout.front()).WeaponNumber->text, "1");
        EXPECT_EQ(ButtonOf(c.pressed).WeaponNumber->text, std::to_string(c.slots));
    }
}

TEST_F(WeaponShopTest, TheTutorialLiftsTheThirdButtonAQuarterSecondAfterLaterLevelsStart) {
    struct Case {
        int level;
        int tutorialDone;
        bool shop;
        bool lifted;
    };
    const Case cases[] = {{1, 0, false, false}, {2, 0, true, true}, {2, 1, true, false}, {5, 0, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " tutorial done " + std::to_string(c.tutorialDone));
        Open({.level = c.level, .tutorialDone = c.tutorialDone});
        game::UIManager& ui = Ui();
        EXPECT_EQ(ui.WeaponSelectionUIDialogue->activeSelf(), c.shop);
        RunFor(0.2);
        EXPECT_FALSE(Lifted());
        RunFor(0.1);
        EXPECT_EQ(Lifted(), c.lifted);
        EXPECT_EQ(ui.TutorialBlackImage->object().activeSelf(), c.lifted);
        EXPECT_EQ(ui.TutorialHand->activeSelf(), c.lifted);
        if (!c.lifted) continue;
        // The button sits on its spot, the spot above the backdrop, the hand above both.
        EXPECT_EQ(Shop().weapons[2]->transform().localPosition, glm::vec3(0.0f));
        const auto& order = ui.TutorialDialogue->children();
        ASSERT_GE(order.size(), 2u);
        EXPECT_EQ(order.back().get(), ui.TutorialHand.Get());
        EXPECT_EQ(order[order.size() - 2].get(), ui.TutorialWeaponButtonPositionParent.Get());
    }
}

TEST_F(WeaponShopTest, AnUnaffordablePressEndsTheTutorialAndChangesNothingElse) {
    Open({.coins = 3});
    const glm::vec3 authored = Shop().weapons[2]->transform().localPosition;
    RunFor(0.3);
    ASSERT_TRUE(Lifted());
    const std::vector<engine::StoreEntry> before = store.Entries();

    // An owned weapon's press does not end it.
    Press(Weapon::Arrow);
    EXPECT_TRUE(Lifted());
    EXPECT_EQ(store.Entries(), before);

    // The locked one, too dear: the tutorial ends, the flag is the only stored change.
    game::WeaponUIInfo& nuke = ButtonOf(Weapon::Nuke);
    Press(Weapon::Nuke);
    EXPECT_FALSE(Lifted());
    EXPECT_EQ(nuke.object().parent(), Ui().WeaponSelectionUIContext.Get());
    EXPECT_EQ(nuke.transform().localPosition, authored);
    EXPECT_FALSE(Ui().TutorialDialogue->activeSelf());
    std::vector<engine::StoreEntry> expected = before;
    for (auto& e : expected)
        if (e.key == "FirstWeaponBuyTutorialCheck") e.value = 1;
    EXPECT_EQ(store.Entries(), expected);
    EXPECT_EQ(Loadout(), (std::vector<W>{Weapon::Arrow, Weapon::Sword}));

    // Again: only the purchase sound on the button's own source, and the redraw.
    nuke.AS->Stop();
    nuke.WeaponName->text = "scribbled";
    Press(Weapon::Nuke);
    EXPECT_TRUE(nuke.AS->isPlaying());
    EXPECT_EQ(nuke.AS->clip, Only<game::SoundsManager>().WeaponUpgradeSound);
    EXPECT_FLOAT_EQ(nuke.AS->volume, 0.5f);
    EXPECT_EQ(nuke.WeaponName->text, "??");
    EXPECT_EQ(store.Entries(), expected);
    EXPECT_FALSE(Lifted());
}

// A press before the lift ends the tutorial: the lift still waiting must not come after it.
TEST_F(WeaponShopTest, APressBeforeTheLiftCancelsIt) {
    Open({});
    RunFor(0.1);
    Press(Weapon::Grenade);
    RunFor(0.5);
    EXPECT_FALSE(Lifted());
    EXPECT_FALSE(Ui().TutorialDialogue->activeSelf());
    EXPECT_EQ(Keys().GetFirstWeaponBuyTutorialCheck(), 1);
}

TEST_F(WeaponShopTest, AShopOfTwoButtonsNeverLifts) {
    Open({});
    RunFor(0.1);
    Shop().weapons.resize(2);
    RunFor(0.3);
    EXPECT_FALSE(Lifted());
    EXPECT_FALSE(Ui().TutorialBlackImage->object().activeSelf());
    EXPECT_TRUE(Ui().TutorialDialogue->activeSelf()) << "the overlay of the level start stays";
}

TEST_F(WeaponShopTest, LookupsOfAWeaponWithoutARecordGiveNothing) {
    Open({.level = 1});
    Ui().WeaponSelectionUIInformation.erase(Ui().WeaponSelectionUIInformation.begin() + 1);
    EXPECT_EQ(game::WeaponSelectionUIManager::GetName(Weapon::Sword), "");
    EXPECT_EQ(game::WeaponSelectionUIManager::GetSprite(Weapon::Sword), nullptr);
    EXPECT_EQ(game::WeaponSelectionUIManager::GetSelectedSprite(Weapon::Sword), nullptr);
    EXPECT_EQ(game::WeaponSelectionUIManager::GetName(Weapon::Arrow), RecordOf(Weapon::Arrow).weaponname);
}

// The active slot's cover greys over as its period runs out; slots used earlier in the cycle stay
// grey and a new cycle clears them. Authored switch times: arrow 5 s, sword 3 s, so the periods
// run 5 s (arrow), 5 s (sword, the arrow's time), 3 s (arrow, the sword's time).
TEST_F(WeaponShopTest, TheActiveSlotsGreyCoverFollowsItsPeriod) {
    Open({.level = 1});
    SetAsideTheLevelsEnemies();
    TapToStart();
    ASSERT_TRUE(RunUntil([&] { return Switcher().currentSlot() != nullptr; }, 1.0));
    const double start = engine.time().now;
    game::WeaponSelectedUIInfo& arrow = *Shop().selectweapons[0];
    game::WeaponSelectedUIInfo& sword = *Shop().selectweapons[1];
    struct Sample {
        double at;
        float arrowFill;
        float swordFill;
        game::WeaponSelectedUIInfo* active;
    };
    const Sample samples[] = {{2.5, 0.5f, 0.0f, &arrow},
                              {7.5, 1.0f, 0.5f, &sword},
                              {11.5, 0.5f, 0.0f, &arrow},
                              {12.5, 5.0f / 6, 0.0f, &arrow}};
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.at);
        RunFor(start + s.at - engine.time().now);
        EXPECT_NEAR(arrow.GreyImage->fillAmount.value(), s.arrowFill, 0.02f);
        EXPECT_NEAR(sword.GreyImage->fillAmount.value(), s.swordFill, 0.02f);
        EXPECT_EQ(Switcher().currentSlot(), s.active);
        for (game::WeaponSelectedUIInfo* slot : {&arrow, &sword})
            EXPECT_EQ(slot->BaseImage->sprite, slot == s.active
                                                   ? Ui().WeaponSelectionUCurrentWeaponSelectedBaseSprite
                                                   : Ui().WeaponSelectionUCurrentWeaponNotSelectedBaseSprite);
    }
}

// Taps through the player's own input path: the pointer's tap goes to the interface first, and only
// a tap no button takes is the start.
TEST_F(WeaponShopTest, ATapOnTheShopNeverStartsTheLevelATapElsewhereDoes) {
    Open({.coins = 0, .tutorialDone = 1, .owned = {Weapon::Arrow, Weapon::Sword, Weapon::Nuke}});
    frontend::PointerInput pointer;
    pointer.SetTapHandler([&](glm::vec2 p) { return frontend::PressUiAt(engine, kScreen, p); });
    engine.input().SetDriver(&pointer);
    auto tap = [&](glm::vec2 at) {
        pointer.PointerDown(at);
        pointer.PointerUp(at);
        RunFrames(3);
    };
    auto centreOf = [&](W w) { return engine::ButtonCentre(PressableOf(w), kScreen); };
    RunFor(1.2);  // the start input is open

    tap(centreOf(Weapon::Nuke));  // owned: selected
    EXPECT_EQ(Loadout(), (std::vector<W>{Weapon::Arrow, Weapon::Sword, Weapon::Nuke}));
    tap(centreOf(Weapon::Grenade));  // locked and too dear: only the sound
    EXPECT_TRUE(ButtonOf(Weapon::Grenade).AS->isPlaying());
    // A button that cannot be pressed now still keeps the tap.
    PressableOf(Weapon::Sword).SetInteractable(false);
    tap(centreOf(Weapon::Sword));
    EXPECT_TRUE(Game().IsMainMenuState());

    tap({900, 400});  // the field beside the shop
    EXPECT_TRUE(Game().IsGamePlayState());
    engine.input().SetDriver(nullptr);
}

TEST_F(WeaponShopTest, TheRunSummaryCountsPurchasesAndSelectionsWithTheirBalances) {
    auto& summary = engine.services().Set(std::make_shared<game::RunSummary>());
    Open({.coins = 12,
          .tutorialDone = 1,
          .owned = {Weapon::Arrow, Weapon::Nuke},
          .loadout = R"({"Weapons":[0]})"});
    Press(Weapon::Sword);    // bought: 12 -> 7
    Press(Weapon::Nuke);     // selected
    Press(Weapon::Nuke);     // already in the loadout: nothing
    Press(Weapon::Grenade);  // too dear: nothing
    const nlohmann::json totals = summary.ToJson(engine.time().now)["totals"];
    EXPECT_EQ(totals["purchases"], (nlohmann::json{{"Sword", 1}}));
    EXPECT_EQ(totals["selections"], (nlohmann::json{{"Nuke", 1}}));
    EXPECT_EQ(totals["coinsSpent"], 5);
    EXPECT_EQ(totals["purchaseBalances"], (nlohmann::json{{"Sword: 12 -> 7", 1}}));
}

}  // namespace
