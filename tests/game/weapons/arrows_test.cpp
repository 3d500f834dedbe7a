/*
 * Runs the arrow weapon on a small stage with real frames and physics: the stream, the pool,
 * flight, death, reset, purchase and a second manager. ArrowLaunch starts a stream that hands out
 * one arrow per frame from the next frame on, and StopEveryCor ends it. Arrows come from a ring
 * through GetArrow, which moves nextArrowIndex on by one, so the tests use that cursor both to
 * count arrows and to find the newest.
 */
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "game/flow/game_constraints.h"
#include "tests/game/weapons/weapons_fixture.h"

namespace weapons_test {
namespace {

using game::Weapon;

class ArrowStream : public WeaponsStage {
  protected:
    void SetUp() override {
        WeaponsStage::SetUp();
        BuildManagers();
    }
    // The arrow handed out last.
    game::ArrowInfo& Last() {
        // The cursor names the slot to be handed out next, so the last arrow is one slot behind
        // it. Adding n first keeps the sum from going negative: with the cursor at 0, (0 + 1000 -
        // 1) % 1000 gives slot 999.
        const int n = game::ArrowsManager::kPoolSize;
        return *arrows->Arrows[static_cast<size_t>((arrows->nextArrowIndex() + n - 1) % n)];
    }
    // Yaw difference from the aim in degrees, in (-180, 180].
    static float YawOff(const glm::vec3& euler, const glm::vec3& aim) {
        // Handles the seam at 360 degrees. A yaw of 2 against an aim of 358 differs by -356;
        // adding 540 gives 184, and taking away 180 leaves 4, not -356.
        float d = std::fmod(euler.y - aim.y + 540.0f, 360.0f) - 180.0f;
        return d;
    }
    // The same wrap without the sign: 359 against 1 gives 898, which is 178 modulo 360, then -2,
    // so 2 degrees.
    static float AngleOff(float a, float b) { return std::abs(std::fmod(a - b + 540.0f, 360.0f) - 180.0f); }
};

TEST_F(ArrowStream, FirstArrowFollowsTheAimAndLaterOnesSpreadInYawOnly) {
    arrows->ArrowLaunch(player);
    EXPECT_EQ(arrows->nextArrowIndex(), 0) << "the stream waits one frame";
    const glm::vec3 aim = launch->transform().eulerAngles();
    std::set<float> yaws;
    for (int frame = 0; frame < 40; ++frame) {
        engine.RunFrame();
        ASSERT_EQ(arrows->nextArrowIndex(), frame + 1) << "one arrow per frame";
        game::ArrowInfo& a = Last();
        engine::Transform& t = a.transform();
        EXPECT_TRUE(a.object().activeSelf());
        EXPECT_TRUE(a.Allow);
        EXPECT_EQ(a.object().parent(), pooled);
        EXPECT_NEAR(glm::distance(t.position(), launch->transform().position()), 0.0f, 1e-4f);
        const glm::vec3 e = t.eulerAngles();
        if (frame == 0) {
            EXPECT_TRUE(AlongTheAim(t));
        } else {
            // The spread reaches 5 degrees to either side; the extra thousandth allows for float
            // rounding in the Euler angles.
            EXPECT_LE(std::abs(YawOff(e, aim)), 5.0f + 1e-3f);
            yaws.insert(YawOff(e, aim));
        }
        EXPECT_LT(AngleOff(e.x, aim.x), 1e-3f) << "pitch kept";
        EXPECT_LT(AngleOff(e.z, aim.z), 1e-3f) << "roll kept";
        ASSERT_TRUE(a.rig);
        EXPECT_FALSE(a.rig->isKinematic);
        EXPECT_TRUE(a.rig->useGravity);
        const glm::vec3 v = a.rig->velocity();
        // Read in the frame of the launch, before gravity has acted. At ordinary gravity a single
        // 0.02 s step would add about 0.2 of downward speed, far over this tolerance.
        EXPECT_NEAR(glm::length(v - t.forward() * arrows->ArrowRange), 0.0f, 1e-3f);
    }
    EXPECT_GT(yaws.size(), 30u) << "each spread is drawn anew";
    EXPECT_EQ(updates->projectileCount(), 40u);
}

TEST_F(ArrowStream, ThePoolIsARingOfAThousand) {
    ASSERT_EQ(arrows->Arrows.size(), 1000u);
    for (auto& a : arrows->Arrows) {
        EXPECT_FALSE(a->object().activeSelf());
        EXPECT_EQ(a->object().parent(), pooled);
    }
    game::ArrowInfo* first = arrows->GetArrow();
    // With the call above this makes 1000, so the cursor has gone round once and is back at slot
    // 0.
    for (int i = 1; i < 1000; ++i) arrows->GetArrow();
    EXPECT_EQ(arrows->nextArrowIndex(), 0);
    EXPECT_EQ(arrows->GetArrow(), first) << "the 1001st is the first again";
}

TEST_F(ArrowStream, AnArrowTakenAgainIsFetchedFromWhereverItIs) {
    game::ArrowInfo& first = *arrows->Arrows[0];
    arrows->ArrowLaunch(player);
    engine.RunFrame();
    // Stuck in something far away: dead and parented elsewhere.
    first.MakeMeDead();
    engine::Object& elsewhere = engine.CreateObject("Enemy");
    first.object().SetParent(&elsewhere, false);
    // The stream has taken slot 0, so 999 more calls bring the cursor back to it. The stream is
    // still running, and its next frame launches that same arrow.
    for (int i = 1; i < 1000; ++i) arrows->GetArrow();
    engine.RunFrame();
    EXPECT_EQ(&Last(), &first);
    EXPECT_EQ(first.object().parent(), pooled);
    EXPECT_TRUE(first.Allow);
    // Death switched the mesh and the collider off, so a launch has to switch both on again.
    EXPECT_TRUE(first.Mesh_->enabled());
    EXPECT_TRUE(first.col_->enabled());
}

TEST_F(ArrowStream, StoppingEndsTheStreamAtOnceAndArrowsInTheAirFlyOn) {
    arrows->ArrowLaunch(player);
    RunFor(10.0 / 60.0);
    const int handed = arrows->nextArrowIndex();
    game::ArrowInfo& flying = Last();
    const glm::vec3 before = flying.transform().position();
    arrows->StopEveryCor();
    RunFor(0.5);
    EXPECT_EQ(arrows->nextArrowIndex(), handed);
    EXPECT_GT(glm::distance(flying.transform().position(), before), 5.0f);
    EXPECT_TRUE(flying.Allow);
}

TEST_F(ArrowStream, ASecondLaunchRestartsTheStreamUnspread) {
    arrows->ArrowLaunch(player);
    RunFor(5.0 / 60.0);
    const int handed = arrows->nextArrowIndex();
    EXPECT_FALSE(AlongTheAim(Last().transform()));
    arrows->ArrowLaunch(player);
    engine.RunFrame();
    // Had the first stream kept running beside the new one, the cursor would have moved by two.
    EXPECT_EQ(arrows->nextArrowIndex(), handed + 1) << "the restart gives its first arrow on the next frame";
    EXPECT_TRUE(AlongTheAim(Last().transform()));
    engine.RunFrame();
    EXPECT_FALSE(AlongTheAim(Last().transform()));
}

TEST_F(ArrowStream, BatchedUpdatesTurnFlyingArrowsAlongTheirPath) {
    arrows->ArrowLaunch(player);
    engine.RunFrame();
    game::ArrowInfo& a = Last();
    arrows->StopEveryCor();
    RunFor(1.0);
    const glm::vec3 v = a.rig->velocity();
    ASSERT_GT(glm::length(v), 1.0f);
    const glm::vec3 dir = glm::normalize(v);
    // Below 0.95 means more than about 18 degrees away from the aim. An arrow that kept its launch
    // heading would therefore fail the 0.999 check below, which allows under 3 degrees.
    EXPECT_LT(glm::dot(dir, launch->transform().forward()), 0.95f) << "gravity bent the path";
    // The last batched pass saw the velocity of one physics step earlier at most.
    EXPECT_GT(glm::dot(a.transform().forward(), dir), 0.999f);
}

TEST_F(ArrowStream, ADeadArrowStaysWhereItIsHiddenAndStill) {
    arrows->ArrowLaunch(player);
    engine.RunFrame();
    game::ArrowInfo& a = Last();
    arrows->StopEveryCor();
    RunFor(0.2);
    a.MakeMeDead();
    const glm::quat heading = a.transform().rotation();
    RunFor(0.5);
    const glm::vec3 at = a.transform().position();
    RunFor(0.5);
    EXPECT_TRUE(a.object().activeSelf());
    EXPECT_FALSE(a.Allow);
    EXPECT_TRUE(a.rig->isKinematic);
    EXPECT_FALSE(a.rig->useGravity);
    EXPECT_FALSE(a.Mesh_->enabled());
    EXPECT_FALSE(a.col_->enabled());
    EXPECT_EQ(a.transform().position(), at);
    // A quaternion and its negative are the same rotation, so only the size of the dot product
    // counts.
    EXPECT_GT(std::abs(glm::dot(a.transform().rotation(), heading)), 1.0f - 1e-6f);
}

TEST_F(ArrowStream, ResetParksEveryArrowButKeepsTheCursor) {
    arrows->ArrowLaunch(player);
    RunFor(20.0 / 60.0);
    arrows->StopEveryCor();
    // One arrow is taken out from under the pool, so the parent check below proves that the reset
    // puts it back.
    Last().object().SetParent(nullptr, true);
    const int cursor = arrows->nextArrowIndex();
    arrows->ResetArrows();
    EXPECT_EQ(arrows->nextArrowIndex(), cursor);
    for (auto& a : arrows->Arrows) {
        EXPECT_FALSE(a->object().activeSelf());
        EXPECT_EQ(a->object().parent(), pooled);
        EXPECT_TRUE(a->rig->isKinematic);
        EXPECT_FALSE(a->rig->useGravity);
    }
}

TEST_F(ArrowStream, BuyingNeedsTheFullPriceAndNeverAnOwnedWeapon) {
    struct Case {
        int lock;
        int balance;
        bool bought;
        int coinsAfter;
    };
    // The price is 5 throughout. Exactly 5 coins buy it and leave 0, 4 coins buy nothing, and a
    // weapon already owned (status 1) costs nothing even with 50 coins.
    const Case cases[] = {{0, 5, true, 0}, {0, 4, false, 4}, {1, 50, false, 50}};
    for (const Case& c : cases) {
        keys->SetWeaponLockStatus(Weapon::Arrow, c.lock);
        keys->SetWeaponPrice(Weapon::Arrow, 5);
        keys->SetCoins(c.balance);
        // Set afresh for each row, or the arrow bought in the first would still be listed in the
        // next.
        swm->CurrentWeapons.Weapons = {Weapon::Sword};
        arrows->BuyOrSelectArrow(c.balance);
        EXPECT_EQ(keys->GetWeaponLockStatus(Weapon::Arrow), c.bought ? 1 : c.lock) << c.balance;
        EXPECT_EQ(keys->GetCoins(), c.coinsAfter) << c.balance;
        EXPECT_EQ(swm->AlreadyExistInCurrentWeapon(Weapon::Arrow), c.bought) << c.balance;
    }
}

TEST_F(ArrowStream, AReloadedManagerRemovesItselfAndBuildsNoPool) {
    store.SetInt(game::GameConstraints::DontDestroyCheck, 1);
    engine::Object& again = engine.CreateObject("PooledAgain");
    // Kept inactive until the prefab is assigned, so that the manager wakes with it in place. An
    // empty child list then means that it chose to build no pool, not that it had nothing to build
    // from.
    again.SetActive(false);
    auto& copy = again.AddComponent<game::ArrowsManager>();
    copy.ArrowPrefab = arrows->ArrowPrefab;
    again.SetActive(true);
    EXPECT_EQ(game::ArrowsManager::instance, arrows);
    EXPECT_TRUE(again.children().empty());
    EXPECT_EQ(again.GetComponent<game::ArrowsManager>(), nullptr);
}

}  // namespace
}  // namespace weapons_test
