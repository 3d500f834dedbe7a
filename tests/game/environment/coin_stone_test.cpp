/*
 * Checks what a coin stone pays and when it disappears, on a small stage built by hand instead of
 * the authored scene. The set-up publishes a level manager whose current level holds the coin
 * counters, then places one stone with a trigger sphere. Tests move tagged visitors into the
 * sphere and run a frame, in which the handler and a separate entry counter both see the contact.
 * The counter shows that a contact took place even when no coin is paid.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/analytics/run_summary.h"
#include "game/environment/coin_stone_handler.h"
#include "game/levels/level_info.h"
#include "game/levels/level_manager.h"

namespace {

// Counts the entries its object's trigger volume sees, to show what the stone was offered.
class EntryCounter : public engine::Component {
  public:
    int entries = 0;
    void TriggerEnter(engine::Collider&) override { ++entries; }
};

// The engine owns the objects behind the raw pointers, so they hold only as long as this fixture.
class CoinStoneStage : public ::testing::Test {
  protected:
    void SetUp() override {
        engine.services().Set(summary);
        // Kept inactive: only the current level's coin counter is read.
        engine::Object& levelsObject = engine.CreateObject("Levels");
        // Deactivated before the component is added, so the manager does not start up as it would
        // in a real scene.
        levelsObject.SetActive(false);
        levels = &levelsObject.AddComponent<game::LevelManager>();
        engine::Object& levelObject = engine.CreateObject("Level");
        levelObject.SetActive(false);
        level = &levelObject.AddComponent<game::LevelInfo>();
        levels->CurrentLevel = level;
        game::LevelManager::instance = levels;

        stone = &engine.CreateObject("CoinStone");
        stone->transform().localPosition = {0, 1, 10};
        auto& volume = stone->AddComponent<engine::SphereCollider>();
        // A trigger reports visitors without pushing them away, and so does not disturb their
        // placing.
        volume.isTrigger = true;
        volume.radius = 1.0f;
        handler = &stone->AddComponent<game::CoinStoneHandler>();
        counter = &stone->AddComponent<EntryCounter>();
        // A frame without visitors, so the stone is up and running before the first contact.
        engine.RunFrame();
    }
    // The instance pointer is static and outlives the test, while the manager goes with the
    // engine. It is cleared only if it still points at this one.
    void TearDown() override {
        if (game::LevelManager::instance == levels) game::LevelManager::instance = nullptr;
    }

    // A kinematic body with a small collider, waiting away from the stone.
    engine::Object& Visitor(const char* tag, const char* name = "visitor") {
        // Waits 30 units from the stone along z, so it touches nothing until a test moves it.
        engine::Object& o = engine.CreateObject(name);
        o.tag = tag;
        o.transform().localPosition = {0, 1, -20};
        auto& body = o.AddComponent<engine::RigidBody>();
        // Kinematic and without gravity, so it stays exactly where the test puts it.
        body.isKinematic = true;
        body.useGravity = false;
        o.AddComponent<engine::SphereCollider>().radius = 0.1f;
        return o;
    }
    // Puts the visitors inside the stone in one frame.
    void Enter(const std::vector<engine::Object*>& visitors) {
        // Visitors stand at x offsets of -0.3, 0 and 0.3. The steps are wider than two radii of
        // 0.1, so they do not touch each other, and these three are well within the stone's radius
        // of 1.
        float x = -0.3f;
        for (engine::Object* v : visitors) {
            v->transform().localPosition = stone->transform().localPosition + glm::vec3(x, 0, 0);
            x += 0.3f;
        }
        // A single frame for the whole group, so their entries fall together.
        engine.RunFrame();
    }
    int64_t CoinStonesCounted() const {
        // The total reads as 0 when nothing was collected; the typed zero also sets the type read
        // from the JSON.
        return summary->ToJson(engine.time().now)["totals"].value("coinStonesCollected", int64_t{0});
    }
    void RunFor(double seconds) {
        // The tiny allowance keeps a rounding error in the clock from adding an extra frame.
        const double until = engine.time().now + seconds - 1e-9;
        while (engine.time().now < until) engine.RunFrame();
    }

    engine::Engine engine;
    std::shared_ptr<game::RunSummary> summary = std::make_shared<game::RunSummary>();
    game::LevelManager* levels = nullptr;
    game::LevelInfo* level = nullptr;
    engine::Object* stone = nullptr;
    game::CoinStoneHandler* handler = nullptr;
    EntryCounter* counter = nullptr;
};

TEST_F(CoinStoneStage, TwoArrowsInOneFrameCountOneCoin) {
    Enter({&Visitor("Arrow", "a"), &Visitor("Arrow", "b")});
    ASSERT_EQ(counter->entries, 2) << "both arrows reached the stone in the same frame";
    EXPECT_EQ(level->BrokenStuffCoinCount, 1);
    // The coin belongs to broken things and must not be booked as one for an enemy.
    EXPECT_EQ(level->EnemyCoinCount, 0);
    EXPECT_FALSE(handler->collectable());
    EXPECT_EQ(CoinStonesCounted(), 1);
}

TEST_F(CoinStoneStage, EveryWeaponCollectsAndNothingElseDoes) {
    const struct {
        const char* tag;
        bool weapon;
    } cases[] = {{"Arrow", true},  {"Sword", true},     {"Nuke", true},        {"Grenade", true},
                 {"Enemy", false}, {"Un", false},       {"EnemyArrow", false}, {"Untagged", false},
                 {"Water", false}, {"KillerObj", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        engine::Object& fresh = engine.CreateObject("stone");
        // Five units above the stage's own stone, so the visitor touches only the fresh one.
        fresh.transform().localPosition = stone->transform().localPosition + glm::vec3(0, 5, 0);
        auto& volume = fresh.AddComponent<engine::SphereCollider>();
        volume.isTrigger = true;
        volume.radius = 1.0f;
        auto& h = fresh.AddComponent<game::CoinStoneHandler>();
        // The level's counter runs on through the cases, so only the difference is checked.
        const int before = level->BrokenStuffCoinCount;
        engine::Object& v = Visitor(c.tag);
        v.transform().localPosition = fresh.transform().localPosition;
        engine.RunFrame();
        EXPECT_EQ(level->BrokenStuffCoinCount - before, c.weapon ? 1 : 0);
        EXPECT_EQ(h.collectable(), !c.weapon);
        // Twice the half second that a collected stone lingers.
        RunFor(1.0);
        EXPECT_EQ(fresh.activeSelf(), !c.weapon) << "only a collected stone goes";
        // Both are removed and a frame is run, because the next case uses the same spot and would
        // otherwise meet a leftover stone.
        engine.Destroy(fresh);
        engine.Destroy(v);
        engine.RunFrame();
    }
}

TEST_F(CoinStoneStage, AFragmentOrAnEnemyTouchingItLeavesItCollectable) {
    // A fragment of broken scenery carries no tag.
    Enter({&Visitor("Untagged", "fragment"), &Visitor("Enemy", "enemy")});
    // Both did reach the stone, so the missing coin is the handler's decision and not a missed
    // contact.
    ASSERT_EQ(counter->entries, 2);
    EXPECT_EQ(level->BrokenStuffCoinCount, 0);
    EXPECT_TRUE(handler->collectable());
    RunFor(1.0);
    EXPECT_TRUE(stone->activeSelf());
    // A weapon after them still collects it.
    Enter({&Visitor("Sword")});
    // The earlier visitors are still inside the stone and must not stop the weapon from collecting
    // it.
    EXPECT_EQ(level->BrokenStuffCoinCount, 1);
}

TEST_F(CoinStoneStage, TheStoneGoesHalfASecondAfterItsFirstHitAndLaterHitsPayNothing) {
    engine::Object& arrow = Visitor("Arrow");
    Enter({&arrow});
    ASSERT_EQ(level->BrokenStuffCoinCount, 1);
    const double hitAt = engine.time().now;
    // Stops just short of the half second, so the stone has to be there throughout.
    while (engine.time().now - hitAt < 0.48) {
        EXPECT_TRUE(stone->activeSelf()) << engine.time().now - hitAt;
        // Another arrow through it while it lingers.
        arrow.transform().localPosition.y =
            stone->transform().localPosition.y + (engine.time().frame % 2 ? 5.0f : 0.0f);
        // The arrow is inside on even frames and 5 units above on odd ones, so it enters again and
        // again.
        engine.RunFrame();
    }
    // Proves that later hits really happened; without them the single coin below would show
    // nothing.
    EXPECT_GT(counter->entries, 3);
    // Goes to at least 0.52 s after the hit, just past the half second.
    RunFor(0.04);
    EXPECT_FALSE(stone->activeSelf());
    EXPECT_EQ(level->BrokenStuffCoinCount, 1);
    EXPECT_EQ(CoinStonesCounted(), 1);
}

}  // namespace
