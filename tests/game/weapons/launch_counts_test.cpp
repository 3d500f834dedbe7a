#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "game/analytics/run_summary.h"
#include "game/weapons/weapon_kinds.h"
#include "tests/game/weapons/weapons_fixture.h"

namespace weapons_test {
namespace {

using game::Weapon;

TEST_F(WeaponsStage, EveryLaunchOfEachWeaponIsCountedInTheRunSummary) {
    BuildManagers({{100.0f, Weapon::Arrow}, {100.0f, Weapon::Sword}, {100.0f, Weapon::Grenade}});
    struct Case {
        Weapon::Weapon_ weapon;
        double seconds;
        int64_t launches;
    };
    const Case cases[] = {
        // One arrow a frame from the second frame of the turn.
        {Weapon::Arrow, 0.5, 29},
        // Strikes 1 s into the turn and 2.5 s after that.
        {Weapon::Sword, 4.0, 2},
        // One grenade every 0.35 s from the second frame.
        {Weapon::Grenade, 2.0, 6},
    };
    for (const Case& c : cases) {
        const char* name = game::FindWeaponKind(c.weapon)->name;
        SCOPED_TRACE(name);
        auto& summary = engine.services().Set(std::make_shared<game::RunSummary>());
        summary.BeginAttempt("Meadow", 1, engine.time().now);
        swm->CurrentWeapons.Weapons = {c.weapon};
        swm->SwitchWeapon(0);
        RunFor(c.seconds);
        swm->StopWeapons();
        RunFor(2.0);  // nothing more is launched once stopped
        const nlohmann::json launches = summary.ToJson(engine.time().now)["attempts"][0]["launches"];
        ASSERT_TRUE(launches.is_object());
        EXPECT_EQ(launches.size(), 1u) << launches.dump();
        EXPECT_EQ(launches.value(name, int64_t{0}), c.launches);
    }
}

}  // namespace
}  // namespace weapons_test
