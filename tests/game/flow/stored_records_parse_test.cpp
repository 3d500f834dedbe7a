// A stored record text that is no record fails its parse with std::runtime_error, as the callers
// expect, whatever is wrong with it.
#include <gtest/gtest.h>

#include <stdexcept>

#include "game/flow/stored_records.h"

namespace {

TEST(StoredRecords, TextsThatAreNoRecordFailWithARuntimeError) {
    for (const char* text : {"", "[", "1e400", "{\"order\": [1e400]}", "{\"Weapons\": [0, -1e999]}",
                             "{\"order\": \"0,1\"}", "{\"Weapons\": [0.5]}", "{\"Weapons\": {}}"}) {
        EXPECT_THROW(game::LevelRandomization::FromJson(text), std::runtime_error) << text;
        EXPECT_THROW(game::CurrentSelectedWeapons::FromJson(text), std::runtime_error) << text;
    }
}

}  // namespace
