// Behaviour every key-value store shares, run on the in-memory and the SQLite store alike.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"

namespace {

namespace fs = std::filesystem;

struct MemoryMaker {
    std::unique_ptr<engine::KeyValueStore> Make() { return std::make_unique<engine::MemoryStore>(); }
};

fs::path MakeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "barrage-kv-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

struct SqliteMaker {
    fs::path dir = MakeTempDir();
    ~SqliteMaker() { fs::remove_all(dir); }
    std::unique_ptr<engine::KeyValueStore> Make() { return engine::SqliteStore::Open(dir / "save.db"); }
};

template <class Maker>
class StoreContract : public testing::Test {
  protected:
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
    const std::string withZero("a\0b", 3);
    const std::string texts[] = {R"({"Weapons":[0,1]})", "", "Ünïcödé ✓", withZero, std::string(10000, 'x')};
    int n = 0;
    for (const std::string& t : texts) {
        const std::string key = "text" + std::to_string(n++);
        EXPECT_EQ(this->store->GetString(key, "none"), "none");
        EXPECT_EQ(this->store->GetString(key), "");
        this->store->SetString(key, t);
        EXPECT_TRUE(this->store->HasKey(key));
        EXPECT_EQ(this->store->GetString(key, "none"), t);
    }
}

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
    EXPECT_EQ(this->store->ToJson(), nlohmann::json::object());
    this->store->SetInt("a", 2);
    EXPECT_EQ(this->store->GetInt("a"), 2);
}

}  // namespace
