/*
 * Exercises the layer of saved keys against an in-memory store, and once against an SQLite file on
 * disk. The fixture hands the store to the engine, a test wakes the component by adding it to an
 * object, and getter results are then compared with what the store holds. Waking is itself under
 * test, because it writes the initial keys when the version mark is absent. A test of that step
 * fills the store before waking, while the others overwrite entries afterwards.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <stdlib.h>

#include <climits>
#include <filesystem>

#include "engine/core/engine.h"
#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"
#include "game/flow/game_keys.h"
#include "tests/engine/log_capture.h"

namespace {

class GameKeysTest : public ::testing::Test {
  protected:
    // The store has to be in place before a component wakes, since waking already reads and writes
    // it.
    GameKeysTest() { engine.SetStore(&store); }
    // Adding the component runs the first-run set-up at once, so the tests can look at the store
    // straight after without running a frame.
    game::GameKeys& Wake() { return engine.CreateObject("keys").AddComponent<game::GameKeys>(); }
    // Declared before the engine, which is given its address, so it is destroyed after the engine.
    engine::MemoryStore store;
    engine::Engine engine;
};

TEST_F(GameKeysTest, FirstRunWritesExactlyTheInitialKeys) {
    game::GameKeys& keys = Wake();
    EXPECT_EQ(game::GameKeys::instance, &keys);
    // The whole store is compared, so an extra key fails as surely as a missing one. Weapon 0 gets
    // no price and weapon 2 no lock status; those reads fall back to 10 and 0.
    EXPECT_EQ(store.ToJson(), nlohmann::json::parse(R"({"GameVersion1": 1, "Coins": 0, "Gems": 0, "Level": 1,
        "WeaponLockStatus0": 1, "WeaponLockStatus1": 1, "WeaponPrice1": 5, "WeaponPrice2": 5, "WeaponPrice3": 100})"));
    // All at once: a kill part way would leave the version mark without the owned weapons.
    EXPECT_EQ(store.transactions(), 1);
}

TEST_F(GameKeysTest, AnInitialisedStoreIsLeftAlone) {
    store.SetInt("GameVersion1", 1);
    store.SetInt("Coins", 250);
    Wake();
    // The version mark alone decides. Gems and Level are absent here too, yet waking must not fill
    // them in.
    EXPECT_EQ(store.Entries().size(), 2u);
    EXPECT_EQ(store.GetInt("Coins"), 250);
}

TEST_F(GameKeysTest, ReadsOfAbsentKeysGiveTheirDefaults) {
    game::GameKeys& k = engine.CreateObject("k").AddComponent<game::GameKeys>();
    // Waking has just written the initial keys, so they are removed to reach the defaults. Without
    // this the version read would give 1 instead of 0.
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
    // Weapons are stored as their enum numbers in the order chosen, not sorted: Nuke is 2 and
    // Arrow is 0, hence [2,0].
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
    // The cases are text that is not JSON, a wrong type under the right key, a missing key, and a
    // fraction that must not be cut down to 1.
    for (const char* bad : {"not json", R"({"order": "x"})", R"({"other": []})", R"({"order": [1.5]})"}) {
        store.SetString("LevelsRandomizationOrder", bad);
        EXPECT_THROW(k.GetLevelRandomizationOrder(), std::runtime_error) << bad;
    }
    store.SetString("CurrentSelectedWeapons", "{");
    EXPECT_THROW(k.GetCurrentSelectedWeapons(), std::runtime_error);
}

TEST_F(GameKeysTest, StoredNumbersTheGameCannotUseReadAsTheirDefaultsWithOneWarning) {
    game::GameKeys& k = Wake();
    using Getter = int (game::GameKeys::*)();
    struct Case {
        const char* key;
        int32_t stored;
        Getter get;
        int expected;
    };
    // Level and index fall back to 1, the counts to 0. There is no upper limit: INT_MAX comes back
    // unchanged.
    const Case cases[] = {
        {"Level", -5, &game::GameKeys::GetLevelNumber, 1},
        {"Level", 0, &game::GameKeys::GetLevelNumber, 1},
        {"Level", INT_MAX, &game::GameKeys::GetLevelNumber, INT_MAX},
        {"LevelsIndex", INT_MIN, &game::GameKeys::GetLevelNumberIndex, 1},
        {"LevelsIndex", 3, &game::GameKeys::GetLevelNumberIndex, 3},
        {"Coins", -1, &game::GameKeys::GetCoins, 0},
        {"Coins", INT_MAX, &game::GameKeys::GetCoins, INT_MAX},
        {"Gems", -7, &game::GameKeys::GetGems, 0},
        {"LevelRepeatRate", -3, &game::GameKeys::GetLevelRepeatRate, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        store.SetInt(c.key, c.stored);
        // A new component for each row, so that a warning already given in an earlier row cannot
        // hide the one expected here.
        game::GameKeys& fresh = engine.CreateObject("keys").AddComponent<game::GameKeys>();
        testing_support::LogCapture log;
        EXPECT_EQ((fresh.*c.get)(), c.expected);
        EXPECT_EQ((fresh.*c.get)(), c.expected);
        // Two reads, at most one warning: -5 read as 1 warns once, while 3 read as 3 is usable and
        // stays silent.
        EXPECT_EQ(log.Lines(spdlog::level::warn).size(), c.stored == c.expected ? 0u : 1u);
        EXPECT_EQ(store.GetInt(c.key), c.stored) << "a read changes nothing stored";
    }
    // A negative price would pay the player for a purchase.
    for (int32_t price : {-5, INT_MIN}) {
        store.SetInt("WeaponPrice2", price);
        EXPECT_EQ(k.GetWeaponPrice(2), 10) << price;
    }
    // Zero is a usable price and must not be replaced by the default of 10.
    store.SetInt("WeaponPrice2", 0);
    EXPECT_EQ(k.GetWeaponPrice(2), 0);
}

TEST_F(GameKeysTest, ALoadoutLeavesOutWhatNamesNoWeaponAndFailsWhenNothingIsLeft) {
    game::GameKeys& k = Wake();
    using W = game::Weapon;
    // 1099511627776 is 2^40, whose low 32 bits are zero. Narrowed before the check it would pass
    // as Arrow and give Nuke, Arrow, Arrow.
    store.SetString("CurrentSelectedWeapons", R"({"Weapons":[2,99,-1,1099511627776,0]})");
    EXPECT_EQ(k.GetCurrentSelectedWeapons().Weapons, (std::vector<W::Weapon_>{W::Nuke, W::Arrow}));
    for (const char* nothingLeft : {R"({"Weapons":[99]})", R"({"Weapons":[-1,4294967296]})"}) {
        store.SetString("CurrentSelectedWeapons", nothingLeft);
        EXPECT_THROW(k.GetCurrentSelectedWeapons(), std::runtime_error) << nothingLeft;
    }
    // 4294967296 is 2^32 and would wrap to 0, making a believable order 0, 1, 2. Unlike a loadout,
    // an order is refused whole, since dropping an entry would lose a level.
    store.SetString("LevelsRandomizationOrder", R"({"order":[4294967296,1,2]})");
    EXPECT_THROW(k.GetLevelRandomizationOrder(), std::runtime_error) << "a level index must not wrap round";
}

TEST(GameKeysOnDisk, AVersionMarkThatCannotBeReadIsDamageNotAFirstRun) {
    namespace fs = std::filesystem;
    // mkdtemp replaces the six X characters in place, so the string must be writable and the path
    // is taken from it only afterwards.
    std::string pattern = (fs::temp_directory_path() / "barrage-keys-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    // SQL literals for a real, a blob and a null, none of them an integer. They go into the
    // statement unquoted.
    for (const char* mark : {"1.5", "x'01'", "NULL"}) {
        SCOPED_TRACE(mark);
        const fs::path file =
            dir / (std::string("store-") + std::to_string(std::hash<std::string>{}(mark)) + ".db");
        {
            // The inner scope closes this store before the raw connection below edits the same
            // file.
            auto made = engine::SqliteStore::Open(file);
            made->SetInt("GameVersion1", 1);
            made->SetInt("Coins", 250);
            made->SetInt("Level", 7);
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        const std::string sql =
            std::string("PRAGMA ignore_check_constraints=ON; UPDATE entries SET int_value = ") + mark +
            " WHERE key = 'GameVersion1';";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);

        auto store = engine::SqliteStore::Open(file);
        engine::Engine engine;
        engine.SetStore(store.get());
        engine.CreateObject("keys").AddComponent<game::GameKeys>();
        // A first run writes Coins 0 and Level 1, so 250 and 7 show that the damaged mark was not
        // taken for an absent one.
        EXPECT_EQ(store->GetInt("Coins"), 250) << "the progress was wiped by a first-run set-up";
        EXPECT_EQ(store->GetInt("Level"), 7);
    }
    fs::remove_all(dir);
}

}  // namespace
