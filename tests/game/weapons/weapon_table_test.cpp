/*
 * Checks that a turn in the rotation, the player's launch, stop, reset and purchase reach the
 * right weapon manager, and what happens when that manager is gone or the value names no weapon. A
 * test sets the selected weapon or a loadout, triggers the operation and, where a shot matters,
 * lets FirstShot run frames until one leaves. Cases that fire on a shared stage are parked with
 * Settle in between. The engine's failure count tells a quiet skip from a scene fault.
 */
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/flow/game_constraints.h"
#include "game/weapons/weapon_kinds.h"
#include "tests/game/weapons/weapons_fixture.h"

namespace weapons_test {
namespace {

using game::Weapon;

// A value in a stored loadout or a scene field that names no weapon.
constexpr int kNoWeapon = 7;

// Takes an int because the tables also hold a value outside the enumeration, for which the lookup
// returns null.
const char* Name(int w) {
    const game::WeaponKind* kind = game::FindWeaponKind(w);
    return kind ? kind->name : "no weapon";
}

// A stage whose shots are observed through the live managers, so a test may remove one.
class WeaponShots : public WeaponsStage {
  protected:
    struct Shot {
        Weapon::Weapon_ weapon;
        double at;  // seconds after the request
    };
    // Runs frames for up to `seconds` and reports the first arrow, sword strike, nuke or grenade
    // that leaves.
    std::optional<Shot> FirstShot(double seconds) {
        // Arrow and grenade cursors are compared with their values at the start, so earlier shots
        // do not count. The sword and nuke checks look at the present state instead and would
        // report a blade or nuke still out from before.
        game::ArrowsManager* live = game::ArrowsManager::instance;
        const int arrowsBefore = live ? live->nextArrowIndex() : 0;
        game::GrenadeManager* thrower = game::GrenadeManager::instance;
        const int grenadesBefore = thrower ? thrower->nextGrenadeIndex() : 0;
        const double start = engine.time().now;
        while (engine.time().now - start < seconds) {
            engine.RunFrame();
            // Read after the frame, so the earliest possible answer is one frame. If two weapons
            // leave in the same frame, the order of the checks decides: arrow, grenade, sword,
            // nuke.
            const double at = engine.time().now - start;
            if (live && live->nextArrowIndex() != arrowsBefore) return Shot{Weapon::Arrow, at};
            if (thrower && thrower->nextGrenadeIndex() != grenadesBefore) return Shot{Weapon::Grenade, at};
            // A strike starts by taking the blade off its parent.
            if (game::SwordManager* sword = game::SwordManager::instance)
                if (sword->sword()->object().parent() == nullptr) return Shot{Weapon::Sword, at};
            // A drop starts by taking a nuke out of the pool.
            if (game::NukeManager* nuke = game::NukeManager::instance)
                for (const auto& n : nuke->nukes())
                    if (n->object().activeSelf()) return Shot{Weapon::Nuke, at};
        }
        return std::nullopt;
    }
    engine::AudioSource& Button() {
        return engine.CreateObject("Button").AddComponent<engine::AudioSource>();
    }
};

// Every operation that dispatches on the weapon kind, checked on the stage's two managers.
class WeaponTable : public WeaponShots {
  protected:
    void SetUp() override {
        WeaponShots::SetUp();
        // Periods far longer than any test, so the rotation only moves when a test switches.
        BuildManagers({{100.0f, Weapon::Arrow},
                       {100.0f, Weapon::Sword},
                       {100.0f, Weapon::Nuke},
                       {100.0f, Weapon::Grenade}});
        engine.RunFrame();
    }
    // A new routine in a manager has to be added here, or the stop and reset tests would not
    // notice that it still runs.
    bool AnythingRunning() const {
        return arrows->launchRunning() || arrows->tapRunning() || swords->launchRunning() ||
               swords->tapRunning() || nukes->launchRunning() || nukes->tapRunning() ||
               grenades->launchRunning() || grenades->tapRunning();
    }
    // Back to the parked state between cases.
    void Settle() {
        // Stopping first keeps new shots from starting during the wait. The resets follow, so that
        // FirstShot does not take a leftover blade or nuke for the next case's shot, and the
        // silenced source lets that case hear only its own switch.
        swm->StopWeapons();
        RunFor(2.0);  // a strike or an explosion already under way ends
        swords->ResetSword();
        nukes->ResetNukes();
        swm->AS->Stop();
    }
};

TEST_F(WeaponTable, EachKindsTurnInTheRotationStartsItsOwnManager) {
    struct Case {
        int weapon;
        bool arrowStream;  // running right after the switch
        bool swordTap;
        bool nukeTap;
        std::optional<Weapon::Weapon_> fires;
        // Seconds from the switch to the shot, including the frame run before FirstShot starts;
        // not used when nothing fires.
        double at;
        bool sound;
    };
    // The sword's tap waits a second before it strikes, so its shot comes at 1 s and 3 frames, or
    // 1.05 s; the others need two or three frames. The grenade has no column, as its launch
    // routine is checked against the weapon below.
    const Case cases[] = {
        {Weapon::Arrow, true, false, false, Weapon::Arrow, 2.0 / 60.0, true},
        {Weapon::Sword, false, true, false, Weapon::Sword, 1.0 + 3.0 / 60.0, true},
        {Weapon::Nuke, false, false, true, Weapon::Nuke, 3.0 / 60.0, true},
        {Weapon::Grenade, false, false, false, Weapon::Grenade, 2.0 / 60.0, true},
        {kNoWeapon, false, false, false, std::nullopt, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.weapon));
        Settle();
        // An unknown weapon must be skipped without an engine failure, so the count is compared
        // again at the end of the case.
        const uint64_t failures = engine.failureCount();
        swm->CurrentWeapons.Weapons = {static_cast<Weapon::Weapon_>(c.weapon)};
        swm->SwitchWeapon(0);
        engine.RunFrame();
        EXPECT_EQ(player->SelectedWeapon, c.weapon);
        EXPECT_EQ(arrows->launchRunning(), c.arrowStream);
        EXPECT_EQ(swords->tapRunning(), c.swordTap);
        EXPECT_EQ(nukes->tapRunning(), c.nukeTap);
        EXPECT_FALSE(arrows->tapRunning());
        EXPECT_FALSE(swords->launchRunning());
        EXPECT_FALSE(nukes->launchRunning());
        EXPECT_EQ(grenades->launchRunning(), c.weapon == Weapon::Grenade);
        EXPECT_EQ(swm->AS->isPlaying(), c.sound);
        const std::optional<Shot> shot = FirstShot(2.0);
        ASSERT_EQ(shot.has_value(), c.fires.has_value());
        if (shot) {
            EXPECT_EQ(shot->weapon, *c.fires);
            // An arrow seen in FirstShot's first frame reads 1/60; the frame run before it makes
            // that 2/60, as in the table.
            EXPECT_NEAR(shot->at + 1.0 / 60.0, c.at, 1.5 / 60.0);
        }
        EXPECT_EQ(engine.failureCount(), failures);
    }
}

TEST_F(WeaponTable, ThePlayersLaunchGoesToTheSelectedWeaponsManager) {
    struct Case {
        int weapon;
        std::optional<Weapon::Weapon_> fires;
    };
    const Case cases[] = {{Weapon::Arrow, Weapon::Arrow},
                          {Weapon::Sword, Weapon::Sword},
                          {Weapon::Nuke, Weapon::Nuke},
                          {Weapon::Grenade, Weapon::Grenade},
                          {kNoWeapon, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.weapon));
        Settle();
        const uint64_t failures = engine.failureCount();
        player->SelectedWeapon = static_cast<Weapon::Weapon_>(c.weapon);
        player->Launch();
        // One frame for the player's hand-over, one for the weapon's own launch routine.
        const std::optional<Shot> shot = FirstShot(1.0);
        ASSERT_EQ(shot.has_value(), c.fires.has_value());
        if (shot) {
            EXPECT_EQ(shot->weapon, *c.fires);
            // Half a frame of tolerance accepts the second frame and no other.
            EXPECT_NEAR(shot->at, 2.0 / 60.0, 0.5 / 60.0);
        }
        EXPECT_EQ(engine.failureCount(), failures);
    }
}

TEST_F(WeaponTable, StoppingTheWeaponsStopsEveryManager) {
    // Starts seven routines side by side. The assertion below confirms that they run, since idle
    // managers would pass the check after the stop as well.
    arrows->ArrowLaunch(player);
    arrows->TapToLaunch(5.0f);
    swords->SwordLaunch(player);
    swords->TapToLaunch(1.0f);
    nukes->NukeLaunch(player);
    nukes->TapToLaunch(5.0f);
    grenades->GrenadeLaunch(player);
    engine.RunFrame();
    ASSERT_TRUE(arrows->launchRunning() && arrows->tapRunning() && swords->launchRunning() &&
                swords->tapRunning() && nukes->launchRunning() && nukes->tapRunning() &&
                grenades->launchRunning());
    const int handed = arrows->nextArrowIndex();
    const int thrown = grenades->nextGrenadeIndex();
    swm->StopWeapons();
    EXPECT_FALSE(AnythingRunning());
    EXPECT_FALSE(swords->sword()->Mesh_->enabled()) << "the sword's own part of the stop";
    for (const auto& n : nukes->nukes()) EXPECT_FALSE(n->object().activeSelf()) << "the nuke's own part";
    // Six seconds outlast the 5 s given to the arrow tap, so a tap that survived the stop would
    // move the cursor.
    RunFor(6.0);
    EXPECT_EQ(arrows->nextArrowIndex(), handed);
    EXPECT_EQ(grenades->nextGrenadeIndex(), thrown);
}

TEST_F(WeaponTable, TheResetBeforeAReloadPutsEveryPoolBack) {
    arrows->ArrowLaunch(player);
    swords->SwordLaunch(player);
    nukes->NukeLaunch(player);
    grenades->GrenadeLaunch(player);
    RunFor(0.4);  // arrows in the air, the blade and a nuke on their way down, a grenade lit
    // These two make sure that the reset has something to undo.
    ASSERT_EQ(swords->sword()->object().parent(), nullptr);
    ASSERT_TRUE(grenades->Grenades[0]->DetonateCor.running());
    // The reset returns the arrows to the pool but does not rewind the cursor.
    const int cursor = arrows->nextArrowIndex();
    gm->ResetGamePlay();
    EXPECT_FALSE(AnythingRunning());
    for (auto& a : arrows->Arrows) {
        EXPECT_FALSE(a->object().activeSelf());
        EXPECT_EQ(a->object().parent(), pooled);
    }
    EXPECT_EQ(arrows->nextArrowIndex(), cursor);
    for (auto& g : grenades->Grenades) {
        EXPECT_FALSE(g->object().activeSelf());
        EXPECT_EQ(g->object().parent(), pooled);
        EXPECT_FALSE(g->DetonateCor.running());
    }
    EXPECT_EQ(swords->sword()->object().parent(), pooled);
    EXPECT_EQ(swords->sword()->transform().localPosition, glm::vec3(1000.0f));
    for (const auto& n : nukes->nukes()) {
        EXPECT_FALSE(n->object().activeSelf());
        EXPECT_EQ(n->object().parent(), pooled);
    }
    EXPECT_EQ(store.GetInt(game::GameConstraints::DontDestroyCheck, 0), 1);
}

TEST_F(WeaponTable, TheShopsPurchaseReachesOnlyItsOwnWeaponsManager) {
    engine::AudioSource& button = Button();
    struct Case {
        int weapon;
        bool bought;
    };
    const Case cases[] = {{Weapon::Arrow, true},
                          {Weapon::Sword, true},
                          {Weapon::Nuke, true},
                          {Weapon::Grenade, true},
                          {kNoWeapon, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.weapon));
        for (int w = 0; w < 4; ++w) {
            keys->SetWeaponLockStatus(w, 0);
            keys->SetWeaponPrice(w, 5);
        }
        // The balance equals the price of one weapon, so a purchase that reached another manager
        // would show as the wrong lock opening.
        keys->SetCoins(5);
        // The weapon to be bought must not be in the list, since a press on one already there
        // changes nothing. Sword fills the place only when Arrow is bought.
        swm->CurrentWeapons.Weapons = {c.weapon == Weapon::Arrow ? Weapon::Sword : Weapon::Arrow};
        swm->BuyWeapon(static_cast<Weapon::Weapon_>(c.weapon), &button);
        for (int w = 0; w < 4; ++w)
            EXPECT_EQ(keys->GetWeaponLockStatus(w), c.bought && w == c.weapon ? 1 : 0)
                << "lock of " << Name(w);
        EXPECT_EQ(keys->GetCoins(), c.bought ? 0 : 5);
        EXPECT_EQ(swm->AlreadyExistInCurrentWeapon(static_cast<Weapon::Weapon_>(c.weapon)), c.bought);
    }
}

struct MissingCase {
    Weapon::Weapon_ missing;
    Weapon::Weapon_ present;
};
// GoogleTest finds this overload by itself and uses it to print the parameter in words instead of
// raw bytes.
void PrintTo(const MissingCase& c, std::ostream* os) {
    *os << Name(c.missing) << " missing, " << Name(c.present) << " present";
}

// Builds on WeaponShots and not on WeaponTable, so the test wakes the managers itself with the
// default periods.
class MissingManager : public WeaponShots, public testing::WithParamInterface<MissingCase> {};

TEST_P(MissingManager, FailsItsLaunchAndTurnAndLeavesTheRestQuiet) {
    const MissingCase c = GetParam();
    BuildManagers();
    engine.RunFrame();
    // The four managers share the pool object, so only the one manager may go: the end of the test
    // needs the other to work.
    engine.Destroy(*game::FindWeaponKind(c.missing)->manager());
    engine.RunFrame();
    ASSERT_EQ(game::FindWeaponKind(c.missing)->manager(), nullptr) << "the instance went with it";

    // Stop, reset and purchase pass a missing manager by.
    const uint64_t failures = engine.failureCount();
    keys->SetWeaponLockStatus(c.missing, 0);
    keys->SetCoins(50);
    // Keeps the missing weapon out of the list, so that the purchase is not ended by the check for
    // a weapon already there.
    swm->CurrentWeapons.Weapons = {c.present};
    swm->BuyWeapon(c.missing, &Button());
    gm->ResetGamePlay();
    swm->StopWeapons();
    EXPECT_EQ(engine.failureCount(), failures);
    EXPECT_EQ(keys->GetWeaponLockStatus(c.missing), 0);
    EXPECT_EQ(keys->GetCoins(), 50);

    // Its launch and its turn are scene faults, one failure each.
    player->SelectedWeapon = c.missing;
    player->Launch();
    // 0.1 s is six frames, more than the two a launch takes. The count may rise by exactly one, so
    // the fault must not repeat from frame to frame.
    RunFor(0.1);
    EXPECT_EQ(engine.failureCount(), failures + 1);
    swm->CurrentWeapons.Weapons = {c.missing};
    swm->SwitchWeapon(0);
    RunFor(0.1);
    EXPECT_EQ(engine.failureCount(), failures + 2);

    // The other weapon still works.
    player->SelectedWeapon = c.present;
    player->Launch();
    const std::optional<Shot> shot = FirstShot(1.0);
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(shot->weapon, c.present);
}

// Each kind is missing once. Its name becomes part of the test name, where GoogleTest accepts only
// letters, digits and underscores and no repeats, so a second pair with the same missing weapon
// would need another naming.
INSTANTIATE_TEST_SUITE_P(
    Weapons, MissingManager,
    testing::Values(MissingCase{Weapon::Arrow, Weapon::Sword}, MissingCase{Weapon::Sword, Weapon::Arrow},
                    MissingCase{Weapon::Nuke, Weapon::Sword}, MissingCase{Weapon::Grenade, Weapon::Arrow}),
    [](const testing::TestParamInfo<MissingCase>& param) { return std::string(Name(param.param.missing)); });

TEST(WeaponKinds, AValueOutsideTheEnumerationHasNoRow) {
    // -1 and 4 lie just outside the range 0 to 3, and the smallest int catches a lookup that
    // checks only the upper end.
    for (int w : {-1, 4, kNoWeapon, INT32_MIN}) EXPECT_EQ(game::FindWeaponKind(w), nullptr) << w;
}

}  // namespace
}  // namespace weapons_test
