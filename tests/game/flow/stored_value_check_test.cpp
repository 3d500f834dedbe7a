/*
 * Checks CheckStoredValue, which turns a key and a text into the value the game stores, or throws
 * StoredValueError with a one-line reason. Two tables drive it: accepted rows compare the
 * resulting value, and refused rows look for a part of the message. The last test adds the level
 * count, which makes the check of a level order stricter.
 */
#include "game/flow/stored_value_check.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using game::CheckStoredValue;
using game::StoredValueError;

struct Accepted {
    const char* key;
    const char* value;
    engine::StoreValue stored;
};

// GoogleTest finds PrintTo through the namespace of its argument, so it must stay in the same
// namespace as the struct. Without it a failure would print the raw bytes of the row.
void PrintTo(const Accepted& c, std::ostream* os) {
    *os << c.key << " = " << c.value;
}

class StoredValueAccepted : public ::testing::TestWithParam<Accepted> {};

TEST_P(StoredValueAccepted, GivesTheValueAsTheGameStoresIt) {
    EXPECT_EQ(CheckStoredValue(GetParam().key, GetParam().value), GetParam().stored);
}

// Expected values name their type, int32_t for counters and std::string for records, so that no
// bare literal is left to an implicit conversion. Level accepts -3 and LevelRepeatRate the largest
// 32-bit value, since integers are checked for their form and width but not their sign. The tests
// are named by row index, so a row inserted in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Keys, StoredValueAccepted,
    ::testing::Values(
        Accepted{"Coins", "250", int32_t{250}}, Accepted{"Level", "-3", int32_t{-3}},
        Accepted{"LevelRepeatRate", "2147483647", int32_t{2147483647}},
        Accepted{"WeaponLockStatus0", "1", int32_t{1}}, Accepted{"WeaponLockStatus3", "1", int32_t{1}},
        Accepted{"WeaponPrice2", "0", int32_t{0}}, Accepted{"GameVersion1", "1", int32_t{1}},
        Accepted{"FirstWeaponBuyTutorialCheck", "1", int32_t{1}},
        // Records are written back in the game's own spelling.
        Accepted{"CurrentSelectedWeapons", R"({ "Weapons": [0, 1, 2, 3] })",
                 std::string(R"({"Weapons":[0,1,2,3]})")},
        Accepted{"CurrentSelectedWeapons", R"({"Weapons":[]})", std::string(R"({"Weapons":[]})")},
        Accepted{"LevelsRandomizationOrder", R"({"order":[2,0,1]})", std::string(R"({"order":[2,0,1]})")}),
    [](const ::testing::TestParamInfo<Accepted>& p) { return "Case" + std::to_string(p.index); });

struct Refused {
    // This also becomes the test's name, so it must be unique in the table and made of characters
    // GoogleTest allows there.
    const char* name;
    const char* key;
    const char* value;
    const char* reason;  // a part of the one-line message
};

void PrintTo(const Refused& c, std::ostream* os) {
    *os << c.name;
}

class StoredValueRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(StoredValueRefused, WithAOneLineReason) {
    try {
        CheckStoredValue(GetParam().key, GetParam().value);
        // FAIL records the failure and returns. An exception of another type is not caught below
        // and fails the test too.
        FAIL() << "accepted";
    } catch (const StoredValueError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(GetParam().reason), std::string::npos) << what;
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
}

// Weapons run from 0 to 3, both as key numbers and as entries, so 4 is refused in either place.
// 2147483648 is one past the largest 32-bit integer. 4294967296 would wrap to weapon 0 if it were
// narrowed before the check. The text 0,1,2,3 is no JSON at all, while [0,1] parses but has the
// wrong shape, hence the different reasons.
INSTANTIATE_TEST_SUITE_P(
    Faults, StoredValueRefused,
    ::testing::Values(
        Refused{"UnknownKey", "Diamonds", "3", "unknown key 'Diamonds'"},
        Refused{"FamilyWithoutNumber", "WeaponLockStatus", "1", "unknown key"},
        Refused{"NoSuchWeaponIndex", "WeaponLockStatus4", "1", "unknown key"},
        Refused{"LeadingZeroIsAnotherKey", "WeaponPrice03", "5", "unknown key"},
        Refused{"NegativeFamilyNumber", "WeaponPrice-1", "5", "unknown key"},
        Refused{"KeyCaseMatters", "coins", "5", "unknown key"},
        Refused{"WordForInteger", "Coins", "many", "32-bit integer"},
        Refused{"RealForInteger", "Coins", "2.5", "32-bit integer"},
        Refused{"TrailingText", "Level", "3 levels", "32-bit integer"},
        Refused{"EmptyInteger", "Level", "", "32-bit integer"},
        Refused{"IntegerTooWide", "Coins", "2147483648", "32-bit integer"},
        Refused{"PlusSign", "Coins", "+5", "32-bit integer"},
        Refused{"JsonForInteger", "Coins", R"({"Weapons":[0]})", "32-bit integer"},
        Refused{"NotJson", "CurrentSelectedWeapons", "0,1,2,3", "does not parse"},
        Refused{"BareArray", "CurrentSelectedWeapons", "[0,1]", "takes {\"Weapons\""},
        Refused{"OtherMember", "CurrentSelectedWeapons", R"({"order":[0,1]})", "takes {\"Weapons\""},
        Refused{"ExtraMember", "CurrentSelectedWeapons", R"({"Weapons":[0],"Coins":9})",
                "takes {\"Weapons\""},
        Refused{"WeaponsNotAnArray", "CurrentSelectedWeapons", R"({"Weapons":2})", "takes {\"Weapons\""},
        Refused{"UnknownWeapon", "CurrentSelectedWeapons", R"({"Weapons":[0,4]})", "4 is no weapon"},
        Refused{"NegativeWeapon", "CurrentSelectedWeapons", R"({"Weapons":[-1]})", "-1 is no weapon"},
        Refused{"RealWeapon", "CurrentSelectedWeapons", R"({"Weapons":[1.5]})",
                "1.5 is not a 32-bit integer"},
        Refused{"WeaponAsText", "CurrentSelectedWeapons", R"({"Weapons":["Nuke"]})", "not a 32-bit integer"},
        Refused{"WeaponTooWide", "CurrentSelectedWeapons", R"({"Weapons":[4294967296]})",
                "not a 32-bit integer"},
        Refused{"OrderOfTexts", "LevelsRandomizationOrder", R"({"order":["a"]})", "not a 32-bit integer"},
        Refused{"NegativeLevel", "LevelsRandomizationOrder", R"({"order":[0,-1]})", "never negative"},
        Refused{"OrderForWeapons", "LevelsRandomizationOrder", R"({"Weapons":[0]})", "takes {\"order\""},
        Refused{"LevelTwice", "LevelsRandomizationOrder", R"({"order":[0,2,0]})", "level 0 is named twice"}),
    [](const ::testing::TestParamInfo<Refused>& p) { return std::string(p.param.name); });

// With the game's level count known, the order must name every level once in its first entries, as
// the level start requires; a longer order keeps its tail, as the game does.
TEST(StoredLevelOrder, IsCheckedAgainstTheLevelCountWhenKnown) {
    // With three levels the entries must cover 0, 1 and 2 in some order.
    EXPECT_EQ(CheckStoredValue("LevelsRandomizationOrder", R"({"order":[2,0,1]})", 3),
              engine::StoreValue(std::string(R"({"order":[2,0,1]})")));
    // With two levels only the first two entries count: 1 and 0 cover both, and the 7 behind them
    // is kept although no such level exists.
    EXPECT_EQ(CheckStoredValue("LevelsRandomizationOrder", R"({"order":[1,0,7]})", 2),
              engine::StoreValue(std::string(R"({"order":[1,0,7]})")));
    // Against three levels, the first order has 3 in the place of 2, the second is too short and
    // the third is empty.
    for (const char* bad : {R"({"order":[0,3,1]})", R"({"order":[0,1]})", R"({"order":[]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(CheckStoredValue("LevelsRandomizationOrder", bad, 3), StoredValueError);
    }
    // The same order passes without a count, because nothing then says that level 3 does not
    // exist.
    EXPECT_NO_THROW(CheckStoredValue("LevelsRandomizationOrder", R"({"order":[0,3,1]})"));
}

}  // namespace
