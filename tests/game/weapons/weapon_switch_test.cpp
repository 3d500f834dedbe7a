/*
 * Drives the weapon rotation through its switch manager and checks turn order and length, extra
 * time, the saved loadout and the shop. A test stores a loadout if it needs one, builds the
 * managers, which read the store as they wake, and starts the rotation with SwitchWeapon(0).
 * Frames then move time on while the test watches the manager's index and time left, the selected
 * weapon and the arrow pool's cursor. Loadouts are stored as JSON numbers: 0 Arrow, 1 Sword, 2
 * Nuke, 3 Grenade.
 */
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/text.h"
#include "game/flow/game_constraints.h"
#include "tests/game/weapons/weapons_fixture.h"

namespace weapons_test {
namespace {

using game::Weapon;
using C = game::GameConstraints;

class WeaponSwitch : public WeaponsStage {
  protected:
    // Steps frames and notes each change of the player's selected weapon with its time.
    std::vector<std::pair<Weapon::Weapon_, double>> RecordTurns(double seconds) {
        std::vector<std::pair<Weapon::Weapon_, double>> turns;
        // The first entry needs no change of index: a rotation already started when recording
        // begins is noted after the first frame.
        bool seen = false;
        Weapon::Weapon_ last = Weapon::Arrow;
        int lastIndex = swm->currentIndex();
        const double until = engine.time().now + seconds;
        while (engine.time().now < until) {
            engine.RunFrame();
            // After the first entry only a new index counts, so a loadout of one, which restarts
            // at index 0, would give a single entry; the tests for restarts count arrow streams or
            // watch the timer instead.
            if (swm->currentIndex() != lastIndex || !seen) {
                if (swm->started() &&
                    (!seen || player->SelectedWeapon != last || swm->currentIndex() != lastIndex)) {
                    turns.emplace_back(player->SelectedWeapon, engine.time().now);
                    seen = true;
                }
                last = player->SelectedWeapon;
                lastIndex = swm->currentIndex();
            }
        }
        return turns;
    }
    // Call this before BuildManagers, because the switch manager reads the stored loadout when it
    // wakes.
    void Store(const std::string& loadout) { store.SetString(C::CurrentSelectedWeapons, loadout); }
};

// The store begins empty, so the wake itself must write the default loadout. Index -1 means that
// no weapon has had its turn yet.
TEST_F(WeaponSwitch, FirstRunStoresArrowThenSwordAndTheTimerWaitsForTheFirstSwitch) {
    BuildManagers();
    EXPECT_EQ(store.GetString(C::CurrentSelectedWeapons, ""), R"({"Weapons":[0,1]})");
    EXPECT_EQ(swm->currentIndex(), -1);
    engine.RunFrame();
    EXPECT_FLOAT_EQ(swm->timeLeft(), 5.0f);
    RunFor(1.0);
    EXPECT_FLOAT_EQ(swm->timeLeft(), 5.0f) << "frozen before the first switch";
    EXPECT_FALSE(swm->started());
}

TEST_F(WeaponSwitch, EachPeriodAfterTheFirstLastsTheTimeOfTheWeaponBeforeIt) {
    BuildManagers();  // Arrow 5 s, Sword 3 s; loadout Arrow, Sword
    engine.RunFrame();
    swm->SwitchWeapon(0);
    // 22 seconds cover turns at 0, 5, 10, 13, 18 and 21 seconds after the first; the checks below
    // need five of them.
    const auto turns = RecordTurns(22.0);
    ASSERT_GE(turns.size(), 5u);
    const std::vector<Weapon::Weapon_> order{Weapon::Arrow, Weapon::Sword, Weapon::Arrow, Weapon::Sword,
                                             Weapon::Arrow};
    // Arrow starts with its own full 5 s. Sword then runs for Arrow's 5 s, Arrow for Sword's 3 s,
    // and Sword for 5 s again.
    const std::vector<double> periods{5.0, 5.0, 3.0, 5.0};
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(turns[i].first, order[i]) << "turn " << i;
    // Both ends of a period are seen only at the end of a frame, so the tolerance is two and a
    // half frames of 1/60 s.
    for (size_t i = 0; i < periods.size(); ++i)
        EXPECT_NEAR(turns[i + 1].second - turns[i].second, periods[i], 2.5 / 60.0) << "period " << i;
    EXPECT_EQ(swm->timerText->text, game::FormatTimer(swm->timeLeft()));
}

TEST_F(WeaponSwitch, TheTimerStandsStillOutsidePlay) {
    BuildManagers();
    engine.RunFrame();
    swm->SwitchWeapon(0);
    RunFor(1.0);
    const float left = swm->timeLeft();
    gm->SetGameOverState();
    RunFor(2.0);
    EXPECT_FLOAT_EQ(swm->timeLeft(), left);
}

TEST_F(WeaponSwitch, ALoadoutOfOneRestartsItsWeaponEveryPeriod) {
    Store(R"({"Weapons":[0]})");
    BuildManagers({{1.0f, Weapon::Arrow}});
    engine.RunFrame();
    swm->SwitchWeapon(0);
    // Every fresh stream's first arrow leaves exactly along the aim; count those.
    int streams = 0;
    // 3.5 s hold the starts at about 0, 1, 2 and 3 s and end well before the one at 4 s, so a
    // frame more or less does not change the count.
    const double until = engine.time().now + 3.5;
    while (engine.time().now < until) {
        const int before = arrows->nextArrowIndex();
        engine.RunFrame();
        if (arrows->nextArrowIndex() == before) continue;
        // The cursor points at the arrow to be used next, so the one just fired lies a step behind
        // it. Adding the pool size first keeps the value from going negative: cursor 0 gives
        // kPoolSize - 1.
        const int last =
            (arrows->nextArrowIndex() + game::ArrowsManager::kPoolSize - 1) % game::ArrowsManager::kPoolSize;
        if (AlongTheAim(arrows->Arrows[static_cast<size_t>(last)]->transform())) ++streams;
    }
    EXPECT_EQ(streams, 4) << "the first stream and a restart at the end of each of three periods";
    EXPECT_EQ(swm->currentIndex(), 0);
}

TEST_F(WeaponSwitch, ExtraTimeRestartsTheFirstWeaponAsANukeEverySecondSilently) {
    // With three weapons, extra time puts a nuke in the first place; the test with two weapons
    // below keeps its arrow there.
    Store(R"({"Weapons":[0,1,3]})");
    BuildManagers(
        {{5.0f, Weapon::Arrow}, {3.0f, Weapon::Sword}, {4.0f, Weapon::Grenade}, {6.0f, Weapon::Nuke}});
    engine.RunFrame();
    swm->SwitchWeapon(0);
    engine.RunFrame();
    EXPECT_TRUE(swm->AS->isPlaying()) << "a switch in normal play sounds";
    RunFor(2.0);
    // Silences the source by hand, so that a sound after the next switch could only come from that
    // switch.
    swm->AS->Stop();
    level->ExtraTime = true;
    swm->SwitchWeapon(0);
    engine.RunFrame();
    EXPECT_EQ(swm->CurrentWeapons.Weapons,
              (std::vector<Weapon::Weapon_>{Weapon::Nuke, Weapon::Sword, Weapon::Grenade}));
    EXPECT_EQ(store.GetString(C::CurrentSelectedWeapons, ""), R"({"Weapons":[0,1,3]})") << "not saved here";
    EXPECT_EQ(player->SelectedWeapon, Weapon::Nuke);
    EXPECT_FALSE(swm->AS->isPlaying()) << "no switch sound in extra time";
    EXPECT_FALSE(loadoutPanel->activeSelf());
    EXPECT_LE(swm->timeLeft(), 1.0f);
    for (const auto& entry : swm->weapon) EXPECT_FLOAT_EQ(entry.switchtime, 1.0f);
    const int arrowsSoFar = arrows->nextArrowIndex();
    // The period restarts about every second; each restart stops the weapons first.
    std::vector<double> restarts;
    float last = swm->timeLeft();
    const double until = engine.time().now + 4.05;
    while (engine.time().now < until) {
        engine.RunFrame();
        // Time left falls within a period, so a rise from one frame to the next marks a restart.
        if (swm->timeLeft() > last) restarts.push_back(engine.time().now);
        last = swm->timeLeft();
    }
    ASSERT_GE(restarts.size(), 3u);
    for (size_t i = 1; i < restarts.size(); ++i) EXPECT_NEAR(restarts[i] - restarts[i - 1], 1.0, 1.5 / 60.0);
    EXPECT_EQ(arrows->nextArrowIndex(), arrowsSoFar) << "the arrows were stopped";
    EXPECT_EQ(swm->currentIndex(), 0);
}

TEST_F(WeaponSwitch, ExtraTimeWithTwoWeaponsRestartsTheArrows) {
    BuildManagers();
    engine.RunFrame();
    level->ExtraTime = true;
    swm->SwitchWeapon(0);
    int streams = 0;
    const double until = engine.time().now + 3.5;
    while (engine.time().now < until) {
        const int before = arrows->nextArrowIndex();
        engine.RunFrame();
        if (arrows->nextArrowIndex() == before) continue;
        const int lastArrow =
            (arrows->nextArrowIndex() + game::ArrowsManager::kPoolSize - 1) % game::ArrowsManager::kPoolSize;
        if (AlongTheAim(arrows->Arrows[static_cast<size_t>(lastArrow)]->transform())) ++streams;
    }
    EXPECT_EQ(streams, 4) << "a fresh stream about every second";
    EXPECT_EQ(swm->CurrentWeapons.Weapons, (std::vector<Weapon::Weapon_>{Weapon::Arrow, Weapon::Sword}));
    EXPECT_EQ(player->SelectedWeapon, Weapon::Arrow);
    EXPECT_EQ(swm->currentIndex(), 0);
}

TEST_F(WeaponSwitch, AddingToAFullLoadoutDropsTheOldestAndSaves) {
    struct Case {
        const char* stored;
        Weapon::Weapon_ added;
        std::vector<Weapon::Weapon_> expected;
        const char* saved;
    };
    // Two weapons leave room for a third, so the first case drops nothing. A list of three loses
    // its front entry and the new weapon goes to the back.
    const Case cases[] = {
        {R"({"Weapons":[0,1]})",
         Weapon::Nuke,
         {Weapon::Arrow, Weapon::Sword, Weapon::Nuke},
         R"({"Weapons":[0,1,2]})"},
        {R"({"Weapons":[0,1,2]})",
         Weapon::Grenade,
         {Weapon::Sword, Weapon::Nuke, Weapon::Grenade},
         R"({"Weapons":[1,2,3]})"},
    };
    BuildManagers();
    for (const Case& c : cases) {
        // Setting the list directly leaves the store alone, so the saved text checked below must
        // come from AddNewWeapon.
        swm->CurrentWeapons = game::CurrentSelectedWeapons::FromJson(c.stored);
        swm->AddNewWeapon(c.added);
        EXPECT_EQ(swm->CurrentWeapons.Weapons, c.expected) << c.stored;
        EXPECT_EQ(store.GetString(C::CurrentSelectedWeapons, ""), c.saved) << c.stored;
    }
}

TEST_F(WeaponSwitch, AStoredLoadoutThatCannotBePlayedFallsBackWithoutTouchingTheStore) {
    // Text that is not JSON, an empty list and an object without the key lead to the same default.
    // Unlike on a first run with an empty store, that default is not written back.
    for (const char* bad : {"not json", R"({"Weapons":[]})", R"({"other":1})"}) {
        store.SetString(C::CurrentSelectedWeapons, bad);
        engine::Object& o = engine.CreateObject("Another");
        auto& manager = o.AddComponent<game::SwtichWeaponManager>();
        EXPECT_EQ(manager.CurrentWeapons.Weapons,
                  (std::vector<Weapon::Weapon_>{Weapon::Arrow, Weapon::Sword}))
            << bad;
        EXPECT_EQ(store.GetString(C::CurrentSelectedWeapons, ""), bad);
        engine.Destroy(o);
        engine.RunFrame();
    }
}

TEST_F(WeaponSwitch, BuyingOrSelectingFromTheShop) {
    BuildManagers();
    engine::AudioSource& button = engine.CreateObject("Button").AddComponent<engine::AudioSource>();
    keys->SetWeaponLockStatus(Weapon::Sword, 0);
    keys->SetWeaponPrice(Weapon::Sword, 5);
    swm->CurrentWeapons.Weapons = {Weapon::Arrow};

    // Too few coins: only the first press ends the first-buy tutorial.
    keys->SetCoins(4);
    swm->BuyWeapon(Weapon::Sword, &button);
    EXPECT_EQ(keys->GetFirstWeaponBuyTutorialCheck(), 1);
    EXPECT_EQ(keys->GetCoins(), 4);
    EXPECT_EQ(keys->GetWeaponLockStatus(Weapon::Sword), 0);
    EXPECT_FALSE(swm->AlreadyExistInCurrentWeapon(Weapon::Sword));

    // Exactly the price: bought, added, balance 0.
    keys->SetCoins(5);
    swm->BuyWeapon(Weapon::Sword, &button);
    EXPECT_EQ(keys->GetCoins(), 0);
    EXPECT_EQ(keys->GetWeaponLockStatus(Weapon::Sword), 1);
    EXPECT_EQ(swm->AlreadyExistInCurrentWeaponIndexNumber(Weapon::Sword), 1);
    EXPECT_EQ(store.GetString(C::CurrentSelectedWeapons, ""), R"({"Weapons":[0,1]})");

    // Already in the loadout: nothing more.
    swm->BuyWeapon(Weapon::Sword, &button);
    EXPECT_EQ(swm->CurrentWeapons.Weapons.size(), 2u);

    // Owned but not in the loadout: selected without paying.
    swm->CurrentWeapons.Weapons = {Weapon::Sword};
    keys->SetCoins(3);
    // Arrow counts as owned although this test never set its lock. The unchanged 3 coins show that
    // this path takes no payment.
    swm->BuyWeapon(Weapon::Arrow, &button);
    EXPECT_EQ(swm->CurrentWeapons.Weapons, (std::vector<Weapon::Weapon_>{Weapon::Sword, Weapon::Arrow}));
    EXPECT_EQ(keys->GetCoins(), 3);
    EXPECT_EQ(swm->AlreadyExistInCurrentWeaponIndexNumber(Weapon::Nuke), -1);
}

TEST(WeaponTags, OnlyThePlayersWeaponsCount) {
    // EnemyArrow contains the word Arrow and must still be refused, so part of a tag is not
    // enough.
    const std::pair<const char*, bool> cases[] = {{"Arrow", true},   {"Sword", true},       {"Nuke", true},
                                                  {"Grenade", true}, {"EnemyArrow", false}, {"Enemy", false}};
    for (auto [tag, expected] : cases) {
        engine::Object o("thing");
        o.tag = tag;
        EXPECT_EQ(game::SwtichWeaponManager::isAWeapon(o), expected) << tag;
    }
}

TEST(WeaponTimerText, GeneralFormatUpToSevenDigits) {
    const std::pair<float, const char*> cases[] = {
        {5.0f, "5"}, {2.5f, "2.5"}, {1.0f / 3.0f, "0.3333333"}, {0.0f, "0"}};
    for (auto [value, text] : cases) EXPECT_EQ(game::FormatTimer(value), text);
}

TEST_F(WeaponSwitch, DeferredActivationIsReplacedAndCancelledByAReset) {
    BuildManagers();
    game::ArrowInfo& arrow = *arrows->Arrows[0];
    arrow.object().SetActive(true);
    // This request alone would act at 1.0 s. The second, made at 0.5 s, moves the moment to 1.5 s,
    // so the object is still active at 1.25 s and inactive at 1.55 s.
    arrow.EnableDisableMesh(false, 1.0f);
    RunFor(0.5);
    arrow.EnableDisableMesh(false, 1.0f);  // replaces the first request
    RunFor(0.75);
    EXPECT_TRUE(arrow.object().activeSelf());
    RunFor(0.3);
    EXPECT_FALSE(arrow.object().activeSelf());

    // It runs on the switch manager, so it also wakes an inactive object; a reset cancels it.
    arrow.EnableDisableMesh(true, 0.5f);
    RunFor(0.6);
    EXPECT_TRUE(arrow.object().activeSelf());
    arrow.EnableDisableMesh(false, 0.5f);
    // The request was due after 0.5 s. The object is still active a second later, so the reset
    // dropped the request and did not switch the object off itself.
    arrow.ResetMe();
    RunFor(1.0);
    EXPECT_TRUE(arrow.object().activeSelf());
}

}  // namespace
}  // namespace weapons_test
