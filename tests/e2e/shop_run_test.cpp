// A whole run from a fresh save through the program: the autoplay spends the first award in the
// shop of the second level, and what it bought fights from then on.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "tests/e2e/program_runner.h"

using testing_support::RunProgram;
using testing_support::TempDir;

namespace {

TEST(ShopRun, TheFirstAwardBuysTheNukeWhichFightsInTheLevelsAfter) {
    TempDir data;
    const auto file = data.path() / "summary.json";
    const std::string where = " --data-dir " + data.str();
    const auto run = RunProgram("--headless --autoplay --seed 7 --seconds 90 --log-level warn --summary " +
                                file.string() + where);
    ASSERT_EQ(run.status, 0) << run.out;
    std::ifstream in(file);
    const nlohmann::json summary = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(summary.is_object()) << run.out;
    const auto store = nlohmann::json::parse(RunProgram("store dump --log-level off" + where).out);

    const nlohmann::json& attempts = summary["attempts"];
    ASSERT_GE(attempts.size(), 3u) << summary.dump(1);
    EXPECT_FALSE(attempts[0].contains("purchases")) << "the first level has no shop";
    EXPECT_EQ(attempts[1]["purchases"], (nlohmann::json{{"Nuke", 1}})) << attempts[1].dump(1);
    // Every level played to its end after the purchase had the nuke's turn.
    for (size_t i = 1; i < attempts.size(); ++i) {
        SCOPED_TRACE(i);
        if (attempts[i]["result"] == "complete") {
            EXPECT_GT(attempts[i]["launches"].value("Nuke", 0), 0);
        }
    }
    EXPECT_EQ(attempts[2]["result"], "complete");

    // What was bought is owned and in the loadout; the balance is the awards less the price.
    EXPECT_EQ(store["WeaponLockStatus2"], 1);
    EXPECT_EQ(store["CurrentSelectedWeapons"], R"({"Weapons":[0,1,2]})");
    EXPECT_EQ(store["FirstWeaponBuyTutorialCheck"], 1);
    const nlohmann::json& totals = summary["totals"];
    EXPECT_EQ(totals["coinsSpent"], store["WeaponPrice2"]);
    EXPECT_EQ(store["Coins"].get<int>(), totals["coinsAwarded"].get<int>() - totals["coinsSpent"].get<int>());
    const int firstAward = attempts[0]["coinsAwarded"];
    EXPECT_EQ(attempts[1]["purchaseBalances"],
              (nlohmann::json{{"Nuke: " + std::to_string(firstAward) + " -> " +
                                   std::to_string(firstAward - store["WeaponPrice2"].get<int>()),
                               1}}));
}

}  // namespace
