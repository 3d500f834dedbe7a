// What the game does with the store beyond plain reads and writes: counters that stop at their
// largest value, the steps whose writes land as one, a loadout of unknown weapons, and play that
// goes on through a full disk.
#include <climits>
#include <filesystem>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine/sdk/outbox.h"
#include "engine/store/sqlite_store.h"
#include "engine/store/sqlite_write_fault.h"
#include "engine/ui/text.h"
#include "game/interface/game_currency_handler.h"
#include "game/interface/ui_manager.h"
#include "game/levels/level_manager.h"
#include "game/weapons/swtich_weapon_manager.h"
#include "tests/engine/log_capture.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace {

namespace fs = std::filesystem;

class StoredValuesTest : public testing_support::GameplaySceneFixture {
  protected:
    void SetUp() override { OpenGameplay(); }
    // Runs `step` and answers how many transactions it landed.
    int TransactionsOf(const std::function<void()>& step) {
        const int before = store.transactions();
        step();
        return store.transactions() - before;
    }
    // Plays the first level to its end: level 1 completes on its last kill.
    void CompleteLevelOne() {
        TapToStart();
        KillEveryEnemy();
        ASSERT_TRUE(RunUntil([&] { return Game().IsLevelCompleteState(); }, 5.0));
    }
    static int LevelCount() { return static_cast<int>(game::LevelManager::instance->Levels.size()); }
    engine::Object& NoticeLabel() { return *engine.scene().Find("Canvas/SaveNotice/Label"); }
};

TEST_F(StoredValuesTest, TheLevelNumberAndTheRepeatCountStopAtTheirLargestValue) {
    Keys().SetLevelNumber(INT_MAX);
    Keys().SetLevelNumberIndex(LevelCount());  // the last of a pass
    Keys().SetLevelRepeatRate(INT_MAX);
    Game().NextLevelIteration();
    EXPECT_EQ(store.GetInt("Level"), INT_MAX);
    EXPECT_EQ(store.GetInt("LevelsIndex"), 1);

    Game().GameOver(0);
    RunFrames(1);
    EXPECT_EQ(store.GetInt("LevelRepeatRate"), INT_MAX);
    ASSERT_EQ(PublisherCalls(), (std::vector<std::string>{"LevelFail"}));
    EXPECT_EQ(recorder->Of("publisher")[0].args[0], INT_MAX) << "the report carries no negative level";
}

TEST_F(StoredValuesTest, EachStepOfTheGameLandsItsWritesInOneTransaction) {
    // Next at the end of a pass: the level number, its position and the new order.
    Keys().SetLevelNumber(LevelCount());
    Keys().SetLevelNumberIndex(LevelCount());
    EXPECT_EQ(TransactionsOf([&] { Game().NextLevelIteration(); }), 1);
    EXPECT_EQ(Keys().GetLevelNumber(), LevelCount() + 1);
    EXPECT_EQ(Keys().GetLevelNumberIndex(), 1);

    // An award: the coins and the cleared repeat count.
    Keys().SetLevelRepeatRate(2);
    Game().gamestate = State::GamePlay;
    EXPECT_EQ(TransactionsOf([&] {
                  Game().LevelComplete(0);
                  RunFrames(2);
              }),
              1);
    EXPECT_EQ(Keys().GetCoins(), Game().pretotalcoinsForTests());
    EXPECT_EQ(Keys().GetLevelRepeatRate(), 0);

    // A purchase: the lock, the loadout and the balance.
    Keys().SetFirstWeaponBuyTutorialCheck(1);
    const int coins = Keys().GetCoins();
    EXPECT_EQ(
        TransactionsOf([&] { Only<game::SwtichWeaponManager>().BuyWeapon(game::Weapon::Nuke, nullptr); }), 1);
    EXPECT_EQ(Keys().GetWeaponLockStatus(game::Weapon::Nuke), 1);
    EXPECT_EQ(Keys().GetCoins(), coins - 5);
    EXPECT_EQ(store.GetString("CurrentSelectedWeapons"), R"({"Weapons":[0,1,2]})");
}

TEST_F(StoredValuesTest, ALoadoutKeepsOnlyTheWeaponsTheGameHas) {
    struct Case {
        const char* stored;
        std::vector<game::Weapon::Weapon_> played;
    };
    using W = game::Weapon;
    const Case cases[] = {
        {R"({"Weapons":[99]})", {W::Arrow, W::Sword}},
        {R"({"Weapons":[-1]})", {W::Arrow, W::Sword}},
        {R"({"Weapons":[1099511627776]})", {W::Arrow, W::Sword}},  // must not wrap round to 0
        {R"({"Weapons":[2,99,3]})", {W::Nuke, W::Grenade}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        store.SetString("CurrentSelectedWeapons", c.stored);
        testing_support::LogCapture log;
        Retry();
        EXPECT_EQ(Only<game::SwtichWeaponManager>().CurrentWeapons.Weapons, c.played);
        EXPECT_EQ(store.GetString("CurrentSelectedWeapons"), c.stored) << "kept until the loadout changes";
        EXPECT_EQ(log.Lines(spdlog::level::warn).size() + log.Lines(spdlog::level::err).size(), 1u);
    }
}

TEST_F(StoredValuesTest, AFullDiskNeitherStopsPlayNorLosesTheAward) {
    store.SetOnWriteFailure(engine::OnWriteFailure::Hold);
    testing_support::LogCapture log;
    auto storeWarnings = [&] {
        int n = 0;
        for (const std::string& line : log.Lines(spdlog::level::warn))
            n += line.find("memory store") != std::string::npos;
        return n;
    };
    store.SetFailWrites(true);
    CompleteLevelOne();
    const int award = Game().pretotalcoinsForTests();
    EXPECT_EQ(Keys().GetCoins(), award) << "the award is kept in memory";
    EXPECT_EQ(PublisherCalls().back(), "LevelComplete");
    RunFrames(1);
    EXPECT_TRUE(NoticeLabel().activeSelf()) << "the player is told progress is not saved";

    ASSERT_TRUE(PressButton("Canvas/LevelComplete/Next"));
    WaitForGameplay();
    EXPECT_EQ(Keys().GetLevelNumber(), 2);
    EXPECT_EQ(Only<game::UIManager>().GamePlayLevelText->text, "Level 2");
    EXPECT_EQ(Only<game::GameCurrencyHandler>().Coins, award);
    EXPECT_EQ(storeWarnings(), 1) << "one warning for the whole time the disk is full";
    RunFrames(1);
    EXPECT_TRUE(NoticeLabel().activeSelf()) << "the notice stays up in the next play";

    // Space returns: within a second or so the held progress lands and the notice goes.
    store.SetFailWrites(false);
    RunFor(1.5);
    EXPECT_FALSE(store.HasUnsavedWrites());
    EXPECT_FALSE(NoticeLabel().activeSelf());
    EXPECT_EQ(store.GetInt("Coins"), award);
    EXPECT_EQ(store.GetInt("Level"), 2);
    EXPECT_EQ(storeWarnings(), 1);
}

// The award step on the real files: the save store and the outbox beside it, joined as the
// program joins them.
class AwardOnDiskTest : public StoredValuesTest {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "barrage-award-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        OpenFiles();
        engine::InstallPlatform(engine::MakePlatform(outbox), engine.services());
        OpenGameplay();
    }
    void TearDown() override {
        engine::sqlite::SetWriteFault(engine::sqlite::WriteFault::None);
        engine.SetStore(&store);
        saved.reset();
        fs::remove_all(dir);
    }
    void OpenFiles() {
        outbox = engine::Outbox::Open(dir / "outbox.db");
        saved = engine::SqliteStore::Open(dir / "store.db");
        saved->SetOnWriteFailure(engine::OnWriteFailure::Hold);
        outbox->SetOnWriteFailure(engine::OnWriteFailure::Hold);
        saved->JoinPartner(*outbox);
        engine.SetStore(saved.get());
    }
    std::vector<std::string> OutboxCalls() const {
        std::vector<std::string> out;
        for (const engine::OutboxRecord& r : outbox->Read()) out.push_back(r.sdk + "." + r.call);
        return out;
    }

    fs::path dir;
    std::shared_ptr<engine::Outbox> outbox;
    std::unique_ptr<engine::SqliteStore> saved;
};

TEST_F(AwardOnDiskTest, AnAwardCutShortBeforeTheStoreLandsIsFinishedAtTheNextStart) {
    engine::sqlite::SetWriteFault(engine::sqlite::WriteFault::DiskFull, "store.db");
    Game().gamestate = State::GamePlay;
    Game().LevelComplete(0);
    RunFrames(2);
    const int award = Game().pretotalcoinsForTests();
    ASSERT_GE(award, 5);
    const std::vector<std::string> report = {"social.LogAppEvent", "analytics.ProgressionEvent",
                                             "attribution.TrackEvent", "publisher.LevelComplete"};
    EXPECT_EQ(OutboxCalls(), report) << "the report is kept before its coins";
    EXPECT_EQ(engine::SqliteStore::OpenReadOnly(dir / "store.db")->GetInt("Coins"), 0);

    // The game is killed here; the next start finishes the step.
    engine.SetStore(&store);
    saved.reset();
    outbox.reset();
    engine::sqlite::SetWriteFault(engine::sqlite::WriteFault::None);
    OpenFiles();
    EXPECT_EQ(saved->GetInt("Coins"), award);
    EXPECT_EQ(OutboxCalls(), report) << "and sends the report once";
}

}  // namespace
