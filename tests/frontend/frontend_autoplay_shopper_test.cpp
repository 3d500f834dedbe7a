#include "frontend/autoplay_shopper.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/text.h"
#include "frontend/autoplay_driver.h"
#include "tests/game/interface/weapon_shop_fixture.h"

namespace {

using game::Weapon;
using W = Weapon::Weapon_;
using testing_support::ShopProgress;

// The autoplay in the main menu of the authored scene: what it buys and selects before it starts.
class AutoplayShopperTest : public testing_support::WeaponShopFixture {
  protected:
    struct Visit {
        std::vector<W> loadoutAtStart;
        int coinsAtStart = -1;
        // The balance when the tutorial flag turned 1, if it did.
        std::optional<int> coinsWhenTutorialEnded;
    };
    // Lets the driver play the main menu until play starts. It comes to the menu once the start
    // input is open, so a shop tap that also counted as the start would start the level at once.
    Visit PlayTheMenu(frontend::AutoplayDriver::Mode mode = frontend::AutoplayDriver::Mode::Aim) {
        frontend::AutoplayDriver driver(engine, engine.time().now + 1.5, mode);
        engine.input().SetDriver(&driver);
        Visit v;
        const bool started = RunUntil(
            [&] {
                if (!v.coinsWhenTutorialEnded && Keys().GetFirstWeaponBuyTutorialCheck() != 0)
                    v.coinsWhenTutorialEnded = Keys().GetCoins();
                return Game().IsGamePlayState();
            },
            6.0);
        engine.input().SetDriver(nullptr);
        EXPECT_TRUE(started) << "the autoplay never started the level";
        v.loadoutAtStart = Loadout();
        v.coinsAtStart = Keys().GetCoins();
        return v;
    }
    bool Owned(W w) { return Keys().GetWeaponLockStatus(w) != 0; }
};

TEST_F(AutoplayShopperTest, BuysWhatItCanAffordElseSelectsWhatIsOwnedThenStarts) {
    struct Case {
        const char* what;
        ShopProgress progress;
        std::vector<W> loadout;
        int coins;
    };
    const std::vector<W> all = {Weapon::Arrow, Weapon::Sword, Weapon::Nuke, Weapon::Grenade};
    const Case cases[] = {
        {"the weapon the tutorial points at, at exactly its price",
         {.coins = 5},
         {Weapon::Arrow, Weapon::Sword, Weapon::Nuke},
         0},
        // Two purchases in one visit: the first tap did not start the level.
        {"every weapon it can afford, in shop order",
         {.coins = 110, .tutorialDone = 1},
         {Weapon::Sword, Weapon::Nuke, Weapon::Grenade},
         5},
        {"a purchase rather than the owned weapon outside the loadout",
         {.coins = 100,
          .tutorialDone = 1,
          .owned = {Weapon::Arrow, Weapon::Sword, Weapon::Nuke},
          .loadout = R"({"Weapons":[1,2]})"},
         {Weapon::Sword, Weapon::Nuke, Weapon::Grenade},
         0},
        {"with nothing to buy, the one owned weapon outside the full loadout",
         {.coins = 0, .tutorialDone = 1, .owned = all, .loadout = R"({"Weapons":[1,2,3]})"},
         {Weapon::Nuke, Weapon::Grenade, Weapon::Arrow},
         0},
        {"nothing on the first level, which has no shop",
         {.level = 1, .coins = 200},
         {Weapon::Arrow, Weapon::Sword},
         200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.progress);
        const Visit v = PlayTheMenu();
        EXPECT_EQ(v.loadoutAtStart, c.loadout);
        EXPECT_EQ(v.coinsAtStart, c.coins);
        EXPECT_EQ(store.GetInt("Coins", -1), c.coins);
        for (W w : c.loadout) EXPECT_TRUE(Owned(w)) << static_cast<int>(w);
    }
}

// While the tutorial's backdrop is up only the lifted button can be reached: the autoplay taps it
// even when it cannot afford it, which ends the tutorial, and then buys what it can.
TEST_F(AutoplayShopperTest, FollowsTheTutorialsHandFirst) {
    Open({.coins = 20, .prices = {{Weapon::Nuke, 50}, {Weapon::Grenade, 10}}});
    ASSERT_EQ(Shop().weapons[2]->weapon, Weapon::Nuke) << "the lifted button";
    const Visit v = PlayTheMenu();
    EXPECT_EQ(v.coinsWhenTutorialEnded, 20) << "the tutorial ended before the grenade was bought";
    EXPECT_FALSE(Owned(Weapon::Nuke));
    EXPECT_TRUE(Owned(Weapon::Grenade));
    EXPECT_EQ(v.loadoutAtStart, (std::vector<W>{Weapon::Arrow, Weapon::Sword, Weapon::Grenade}));
    EXPECT_EQ(v.coinsAtStart, 10);

    // Too poor for anything: the hand's button once, then the start.
    Open({.coins = 3});
    const Visit poor = PlayTheMenu();
    EXPECT_EQ(poor.coinsWhenTutorialEnded, 3);
    EXPECT_EQ(poor.loadoutAtStart, (std::vector<W>{Weapon::Arrow, Weapon::Sword}));
    EXPECT_EQ(poor.coinsAtStart, 3);
}

// The idle player, there to lose, leaves the shop alone: a nuke would win its levels unaimed.
TEST_F(AutoplayShopperTest, TheIdlePlayerNeverShops) {
    Open({.coins = 110});
    const Visit v = PlayTheMenu(frontend::AutoplayDriver::Mode::Idle);
    EXPECT_EQ(v.coinsWhenTutorialEnded, std::nullopt);
    EXPECT_EQ(v.loadoutAtStart, (std::vector<W>{Weapon::Arrow, Weapon::Sword}));
    EXPECT_EQ(v.coinsAtStart, 110);
}

// A counter that shows more than the stored balance (a player's view can lag behind it) makes a
// purchase that does not go through; the autoplay does not try it again and again but starts.
TEST_F(AutoplayShopperTest, APurchaseThatFailsIsTriedOnceAVisit) {
    Open({.coins = 3, .tutorialDone = 1});
    Ui().CoinText->text = "500";
    const Visit v = PlayTheMenu();
    EXPECT_EQ(v.loadoutAtStart, (std::vector<W>{Weapon::Arrow, Weapon::Sword}));
    EXPECT_EQ(v.coinsAtStart, 3);
    EXPECT_FALSE(Owned(Weapon::Nuke));
    EXPECT_FALSE(Owned(Weapon::Grenade));
}

}  // namespace
