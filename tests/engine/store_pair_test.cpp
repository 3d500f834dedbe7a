// The save store and the analytics outbox as a pair: a step's store writes and the calls it
// reports land together, and a step cut short between the two files is finished at the next start.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "engine/sdk/outbox.h"
#include "engine/store/sqlite_store.h"
#include "engine/store/sqlite_write_fault.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using engine::sqlite::SetWriteFault;
using engine::sqlite::WriteFault;

class StorePair : public testing::Test {
  protected:
    StorePair() {
        std::string pattern = (fs::temp_directory_path() / "barrage-pair-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        Start();
    }
    ~StorePair() override {
        SetWriteFault(WriteFault::None);
        store.reset();
        outbox.reset();
        fs::remove_all(dir);
    }
    // Opens both files as the game does at start.
    void Start() {
        outbox = engine::Outbox::Open(dir / "outbox.db");
        store = engine::SqliteStore::Open(dir / "store.db");
        store->SetOnWriteFailure(engine::OnWriteFailure::Hold);
        outbox->SetOnWriteFailure(engine::OnWriteFailure::Hold);
        store->JoinPartner(*outbox);
    }
    // The game stops where it is: nothing more is written (a kill leaves the files as they are,
    // and neither object writes anything when it goes), then the next start.
    void Restart() {
        store.reset();
        outbox.reset();
        SetWriteFault(WriteFault::None);
        Start();
    }
    // The award step: the coins and their level_complete report.
    void Award(int coins) {
        store->WriteTogether([&] {
            store->SetInt("Coins", coins);
            outbox->Record("publisher", "LevelComplete", Json::array({1, 0, 0, coins}));
            store->SetInt("LevelRepeatRate", 0);
        });
    }
    std::vector<std::string> Calls() const {
        std::vector<std::string> out;
        for (const engine::OutboxRecord& r : engine::Outbox::OpenReadOnly(dir / "outbox.db")->Read())
            out.push_back(r.call);
        return out;
    }
    int StoredCoins() const {
        return engine::SqliteStore::OpenReadOnly(dir / "store.db")->GetInt("Coins", -1);
    }

    fs::path dir;
    std::unique_ptr<engine::SqliteStore> store;
    std::shared_ptr<engine::Outbox> outbox;
};

TEST_F(StorePair, AStepsCallsLandWithItsWritesAndLeaveNoIntent) {
    outbox->Record("publisher", "LevelStart", Json::array({1, 0, 0}));
    Award(12);
    EXPECT_EQ(StoredCoins(), 12);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"LevelStart", "LevelComplete"}));
    EXPECT_TRUE(outbox->OpenIntents().empty());
    EXPECT_FALSE(store->HasUnsavedWrites());
    // A step that writes nothing to the store sends its calls out on their own.
    store->WriteTogether([&] { outbox->Record("publisher", "LevelFail", Json::array({1, 0, 0})); });
    EXPECT_EQ(Calls().back(), "LevelFail");
}

TEST_F(StorePair, AStepCutShortBetweenTheTwoFilesIsFinishedAtTheNextStart) {
    SetWriteFault(WriteFault::DiskFull, "store.db");
    Award(12);
    // The report is kept first: the coins are never saved without it.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"LevelComplete"}));
    EXPECT_EQ(StoredCoins(), -1);
    ASSERT_EQ(outbox->OpenIntents().size(), 1u);

    Restart();
    EXPECT_EQ(StoredCoins(), 12);
    EXPECT_EQ(store->GetInt("LevelRepeatRate", -1), 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"LevelComplete"})) << "the report is not sent twice";
    EXPECT_TRUE(outbox->OpenIntents().empty());
}

TEST_F(StorePair, AFinishedStepIsNeverRewoundAtTheNextStart) {
    SetWriteFault(WriteFault::DiskFull, "store.db");
    Award(12);
    // The store's part lands, but the outbox cannot forget its intent.
    SetWriteFault(WriteFault::DiskFull, "outbox.db");
    store->RetryUnsaved();
    EXPECT_EQ(StoredCoins(), 12);
    EXPECT_EQ(outbox->OpenIntents().size(), 1u);
    store->SetInt("Coins", 2);  // a purchase after the award

    Restart();
    EXPECT_EQ(StoredCoins(), 2) << "the award's intent was played over the later purchase";
    EXPECT_TRUE(outbox->OpenIntents().empty());
}

TEST_F(StorePair, WhileBothFilesAreFullTheStepIsHeldAndLandsWhole) {
    SetWriteFault(WriteFault::DiskFull, dir.string());
    outbox->Record("publisher", "LevelStart", Json::array({1, 0, 0}));
    Award(12);
    outbox->Record("publisher", "LevelStart", Json::array({2, 0, 0}));
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(StoredCoins(), -1);
    EXPECT_EQ(store->GetInt("Coins"), 12) << "the game goes on with the award in memory";
    EXPECT_TRUE(store->HasUnsavedWrites());
    EXPECT_FALSE(store->RetryUnsaved());

    SetWriteFault(WriteFault::None);
    EXPECT_TRUE(store->RetryUnsaved());
    EXPECT_EQ(StoredCoins(), 12);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"LevelStart", "LevelComplete", "LevelStart"}));
    EXPECT_TRUE(outbox->OpenIntents().empty());
}

}  // namespace
