#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/store/memory_store.h"
#include "game/flow/game_keys.h"

namespace {

class GameKeysTest : public ::testing::Test {
  protected:
    GameKeysTest() { engine.SetStore(&store); }
    game::GameKeys& Wake() { return engine.CreateObject("keys").AddComponent<game::GameKeys>(); }
    engine::MemoryStore store;
    engine::Engine engine;
};

TEST_F(GameKeysTest, FirstRunWritesExactlyTheInitialKeys) {
    game::GameKeys& keys = Wake();
    EXPECT_EQ(game::GameKeys::instance, &keys);
    EXPECT_EQ(store.ToJson(), nlohmann::json::parse(R"({"GameVersion1": 1, "Coins": 0, "Gems": 0, "Level": 1,
        "WeaponLockStatus0": 1, "WeaponLockStatus1": 1, "WeaponPrice1": 5, "WeaponPrice2": 5, "WeaponPrice3": 100})"));
}

TEST_F(GameKeysTest, AnInitialisedStoreIsLeftAlone) {
    store.SetInt("GameVersion1", 1);
    store.SetInt("Coins", 250);
    Wake();
    EXPECT_EQ(store.Entries().size(), 2u);
    EXPECT_EQ(store.GetInt("Coins"), 250);
}

TEST_F(GameKeysTest, ReadsOfAbsentKeysGiveTheirDefaults) {
    game::GameKeys& k = engine.CreateObject("k").AddComponent<game::GameKeys>();
    store.DeleteAll();
    struct Case {
        const char* what;
        int got;
        int expected;
    };
    for (const Case& c :
         {Case{"price 0", k.GetWeaponPrice(0), 10}, Case{"lock 2", k.GetWeaponLockStatus(2), 0},
          Case{"index", k.GetLevelNumberIndex(), 1}, Case{"repeat", k.GetLevelRepeatRate(), 0},
          Case{"level", k.GetLevelNumber(), 1}, Case{"coins", k.GetCoins(), 0},
          Case{"version", k.GetGameVersionKey(1), 0},
          Case{"tutorial", k.GetFirstWeaponBuyTutorialCheck(), 0}})
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST_F(GameKeysTest, FamilyKeysAndRecordsUseTheirStoredForms) {
    game::GameKeys& k = Wake();
    k.SetWeaponLockStatus(3, 1);
    EXPECT_EQ(store.GetInt("WeaponLockStatus3"), 1);
    game::CurrentSelectedWeapons sel;
    sel.Weapons = {game::Weapon::Nuke, game::Weapon::Arrow};
    k.SetCurrentSelectedWeapons(sel);
    EXPECT_EQ(store.GetString("CurrentSelectedWeapons"), R"({"Weapons":[2,0]})");
    EXPECT_EQ(k.GetCurrentSelectedWeapons().Weapons, sel.Weapons);
    game::LevelRandomization order;
    order.order = {0, 1, 2};
    k.SetLevelRandomizationOrder(order);
    EXPECT_EQ(store.GetString("LevelsRandomizationOrder"), R"({"order":[0,1,2]})");
    EXPECT_TRUE(k.LevelRandomizationOrderHasKey());
}

TEST_F(GameKeysTest, AStoredRecordThatDoesNotParseFailsTheRead) {
    game::GameKeys& k = Wake();
    for (const char* bad : {"not json", R"({"order": "x"})", R"({"other": []})", R"({"order": [1.5]})"}) {
        store.SetString("LevelsRandomizationOrder", bad);
        EXPECT_THROW(k.GetLevelRandomizationOrder(), std::runtime_error) << bad;
    }
    store.SetString("CurrentSelectedWeapons", "{");
    EXPECT_THROW(k.GetCurrentSelectedWeapons(), std::runtime_error);
}

}  // namespace
