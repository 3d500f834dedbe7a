// Behaviour every key-value store shares, run on the in-memory and the SQLite store alike.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"
#include "engine/store/sqlite_write_fault.h"
#include "tests/engine/log_capture.h"

namespace {

namespace fs = std::filesystem;

// Runs the same tests on a MemoryStore and on a SqliteStore, so the two cannot drift apart in
// behaviour. Each maker builds its kind of store and can make its writes fail on demand;
// StoreContract holds one maker and the store it made. The tests go from single values and their
// kinds to batches, and then to failed writes, first with the default answer of throwing and then
// with Hold, which keeps the writes in memory until they can land.
struct MemoryMaker {
    // Borrowed: the fixture owns the store, and this pointer is valid only after Make and while
    // that store lives.
    engine::MemoryStore* made = nullptr;
    std::unique_ptr<engine::KeyValueStore> Make() {
        auto store = std::make_unique<engine::MemoryStore>();
        made = store.get();
        return store;
    }
    // Makes every write fail as on a full disk, or lifts that.
    void FailWrites(bool fail) { made->SetFailWrites(fail); }
};

fs::path MakeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "barrage-kv-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Keeps its store in a temporary folder of its own. The write fault is set through a free function
// and not on the store, so the destructor lifts it, or it would stay on for the tests that follow.
struct SqliteMaker {
    fs::path dir = MakeTempDir();
    ~SqliteMaker() {
        engine::sqlite::SetWriteFault(engine::sqlite::WriteFault::None);
        fs::remove_all(dir);
    }
    std::unique_ptr<engine::KeyValueStore> Make() { return engine::SqliteStore::Open(dir / "save.db"); }
    void FailWrites(bool fail) {
        engine::sqlite::SetWriteFault(
            fail ? engine::sqlite::WriteFault::DiskFull : engine::sqlite::WriteFault::None, dir.string());
    }
};

template <class Maker>
class StoreContract : public testing::Test {
  protected:
    // Must stay declared before the store: members are destroyed in reverse, so the SQLite file is
    // closed before the maker deletes its folder.
    Maker maker;
    std::unique_ptr<engine::KeyValueStore> store = maker.Make();
};

using Makers = testing::Types<MemoryMaker, SqliteMaker>;
TYPED_TEST_SUITE(StoreContract, Makers);

TYPED_TEST(StoreContract, IntsRoundTripAndAbsentKeysReadTheFallback) {
    struct Case {
        const char* key;
        int32_t value;
    };
    const Case cases[] = {{"Coins", 250},     {"Level", 1},       {"zero", 0},           {"neg", -17},
                          {"max", INT32_MAX}, {"min", INT32_MIN}, {"WeaponPrice3", 100}, {"", 5},
                          {"ключ", 9}};
    // Each key is first read while absent, giving the fallback 10 or the default 0. The "zero"
    // case then shows that a stored 0 is not taken for absence: GetInt with fallback 10 answers 0.
    for (const Case& c : cases) {
        EXPECT_FALSE(this->store->HasKey(c.key)) << c.key;
        EXPECT_EQ(this->store->GetInt(c.key, 10), 10) << c.key;
        EXPECT_EQ(this->store->GetInt(c.key), 0) << c.key;
        this->store->SetInt(c.key, c.value);
        EXPECT_TRUE(this->store->HasKey(c.key)) << c.key;
        EXPECT_EQ(this->store->GetInt(c.key, 10), c.value) << c.key;
    }
    this->store->SetInt("Coins", 3);
    EXPECT_EQ(this->store->GetInt("Coins"), 3);
}

TYPED_TEST(StoreContract, TextsRoundTripAndAbsentKeysReadTheFallback) {
    // The length is given because the literal would otherwise end at its zero byte and leave just
    // "a".
    const std::string withZero("a\0b", 3);
    const std::string texts[] = {R"({"Weapons":[0,1]})", "", "Ünïcödé ✓", withZero, std::string(10000, 'x')};
    int n = 0;
    for (const std::string& t : texts) {
        const std::string key = "text" + std::to_string(n++);
        EXPECT_EQ(this->store->GetString(key, "none"), "none");
        EXPECT_EQ(this->store->GetString(key), "");
        this->store->SetString(key, t);
        EXPECT_TRUE(this->store->HasKey(key));
        // For the empty text this must answer "" and not "none": an empty value is still a stored
        // one.
        EXPECT_EQ(this->store->GetString(key, "none"), t);
    }
}

// One key goes from the number 7 to the text "12" and on to the number 8. Each write replaces the
// earlier kind too, so a single entry is left at the end.
TYPED_TEST(StoreContract, AKeyHoldsOneKindAndTheOtherKindReadsTheFallback) {
    this->store->SetInt("k", 7);
    EXPECT_EQ(this->store->GetString("k", "fb"), "fb");
    this->store->SetString("k", "12");
    EXPECT_EQ(this->store->GetInt("k", -1), -1);  // a text never reads as a number
    EXPECT_EQ(this->store->GetString("k"), "12");
    this->store->SetInt("k", 8);
    EXPECT_EQ(this->store->GetInt("k"), 8);
    EXPECT_EQ(this->store->GetString("k", "fb"), "fb");
    EXPECT_EQ(this->store->Entries().size(), 1u);
}

TYPED_TEST(StoreContract, EntriesAreSortedByKeyAndToJsonKeepsKinds) {
    this->store->SetInt("b", 2);
    this->store->SetString("a", "x");
    this->store->SetInt("WeaponLockStatus0", 1);
    this->store->SetString("c", "3");
    // The order is by bytes, so the capital W comes before the small letters.
    const std::vector<engine::StoreEntry> expected = {{"WeaponLockStatus0", int32_t{1}},
                                                      {"a", std::string("x")},
                                                      {"b", int32_t{2}},
                                                      {"c", std::string("3")}};
    EXPECT_EQ(this->store->Entries(), expected);
    EXPECT_EQ(this->store->ToJson(),
              nlohmann::json::parse(R"({"WeaponLockStatus0":1,"a":"x","b":2,"c":"3"})"));
}

TYPED_TEST(StoreContract, DeleteAllEmptiesTheStore) {
    this->store->SetInt("a", 1);
    this->store->SetString("b", "t");
    this->store->DeleteAll();
    EXPECT_FALSE(this->store->HasKey("a"));
    EXPECT_FALSE(this->store->HasKey("b"));
    EXPECT_TRUE(this->store->Entries().empty());
    // An emptied store prints as an empty object, not as null.
    EXPECT_EQ(this->store->ToJson(), nlohmann::json::object());
    this->store->SetInt("a", 2);
    EXPECT_EQ(this->store->GetInt("a"), 2);
}

TYPED_TEST(StoreContract, WritesTogetherAreReadBackInsideAndAllLand) {
    engine::KeyValueStore& store = *this->store;
    store.SetInt("Level", 4);
    store.SetInt("LevelsIndex", 1);
    store.WriteTogether([&] {
        store.SetInt("Level", store.GetInt("Level") + 1);
        // A batch inside a batch joins the outer one, and its write can be read before the outer
        // body ends.
        store.WriteTogether([&] { store.SetString("LevelsRandomizationOrder", R"({"order":[1,0]})"); });
        EXPECT_EQ(store.GetInt("Level"), 5) << "a read inside sees the batch's own write";
        EXPECT_TRUE(store.HasKey("LevelsRandomizationOrder"));
        store.SetInt("LevelsIndex", 2);
    });
    EXPECT_EQ(store.GetInt("Level"), 5);
    EXPECT_EQ(store.GetInt("LevelsIndex"), 2);
    EXPECT_EQ(store.GetString("LevelsRandomizationOrder"), R"({"order":[1,0]})");
    EXPECT_FALSE(store.HasUnsavedWrites());
}

TYPED_TEST(StoreContract, ABatchThatCannotLandLeavesAllOfItsWritesOut) {
    engine::KeyValueStore& store = *this->store;
    store.SetInt("Level", 4);
    store.SetInt("LevelsIndex", 1);
    EXPECT_THROW(store.WriteTogether([&] {
        store.SetInt("Level", 5);
        store.SetInt("LevelsIndex", 2);
        // The fault starts after both writes were accepted, so it is the landing of the batch that
        // fails. Both values must then fall back, to 4 and 1.
        this->maker.FailWrites(true);
    }),
                 engine::StoreError);
    this->maker.FailWrites(false);
    EXPECT_EQ(store.GetInt("Level"), 4);
    EXPECT_EQ(store.GetInt("LevelsIndex"), 1);
    EXPECT_FALSE(store.HasUnsavedWrites());
}

TYPED_TEST(StoreContract, ABatchWhoseBodyFailsKeepsTheWritesMadeBeforeTheFailure) {
    engine::KeyValueStore& store = *this->store;
    // An exception from the body is passed on to the caller, yet it does not undo the batch: the
    // 12 written before it still lands.
    EXPECT_THROW(store.WriteTogether([&] {
        store.SetInt("Coins", 12);
        throw std::runtime_error("the report failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(store.GetInt("Coins"), 12);
    EXPECT_FALSE(store.HasUnsavedWrites());
}

TYPED_TEST(StoreContract, AFailedWriteThrowsAndKeepsNothingUnlessTheStoreHoldsIt) {
    engine::KeyValueStore& store = *this->store;
    store.SetInt("Coins", 5);
    this->maker.FailWrites(true);
    // Without Hold the value in memory must not run ahead of the stored one, so a read after the
    // failure still answers 5.
    EXPECT_THROW(store.SetInt("Coins", 9), engine::StoreError);
    EXPECT_EQ(store.GetInt("Coins"), 5);
    EXPECT_FALSE(store.HasUnsavedWrites());
}

TYPED_TEST(StoreContract, HeldWritesAreReadBackAndLandOnceWritingWorksAgain) {
    engine::KeyValueStore& store = *this->store;
    store.SetOnWriteFailure(engine::OnWriteFailure::Hold);
    store.SetInt("Coins", 5);
    testing_support::LogCapture log;
    this->maker.FailWrites(true);
    store.SetInt("Coins", 23);
    store.WriteTogether([&] {
        store.SetInt("Level", 2);
        store.SetInt("LevelsIndex", 2);
    });
    EXPECT_EQ(store.GetInt("Coins"), 23);
    EXPECT_EQ(store.GetInt("Level"), 2);
    // Coins, Level and LevelsIndex: held writes are listed together with the landed ones.
    EXPECT_EQ(store.Entries().size(), 3u);
    EXPECT_TRUE(store.HasUnsavedWrites());
    EXPECT_FALSE(store.RetryUnsaved()) << "the disk is still full";
    // The single write, the batch and the failed retry all belong to one spell of failure.
    EXPECT_EQ(log.Lines(spdlog::level::warn).size(), 1u) << "one warning, not one a write";

    this->maker.FailWrites(false);
    EXPECT_TRUE(store.RetryUnsaved());
    EXPECT_FALSE(store.HasUnsavedWrites());
    EXPECT_EQ(store.GetInt("Coins"), 23);
    EXPECT_EQ(store.GetInt("LevelsIndex"), 2);
    EXPECT_EQ(log.Lines(spdlog::level::info).size(), 1u);

    // A later failure is a new episode, and the next write lands what was held before it.
    this->maker.FailWrites(true);
    store.SetInt("Coins", 30);
    this->maker.FailWrites(false);
    // This write carries the held 30 to the store with it; no RetryUnsaved is needed.
    store.SetInt("Gems", 1);
    EXPECT_FALSE(store.HasUnsavedWrites());
    EXPECT_EQ(store.GetInt("Coins"), 30);
    EXPECT_EQ(log.Lines(spdlog::level::warn).size(), 2u);
}

TYPED_TEST(StoreContract, TextThatIsNotUtf8CanAlwaysBePrinted) {
    // The byte e9 is followed by a space instead of the rest of its character, and ff and fe
    // cannot occur in UTF-8, so three replacement characters are expected.
    const std::string bad = "caf\xe9 \xff\xfe";
    this->store->SetString(bad, bad);
    this->store->SetString("ok", "Ünïcödé");
    std::string printed;
    // dump throws on invalid UTF-8 by default, so ToJson has to replace the bad bytes in keys and
    // values beforehand.
    ASSERT_NO_THROW(printed = this->store->ToJson().dump());
    EXPECT_EQ(nlohmann::json::parse(printed),
              nlohmann::json::parse(
                  "{\"caf\\ufffd \\ufffd\\ufffd\": \"caf\\ufffd \\ufffd\\ufffd\", \"ok\": \"Ünïcödé\"}"));
    EXPECT_EQ(this->store->GetString(bad), bad) << "the stored bytes stay as they were";
}

}  // namespace
