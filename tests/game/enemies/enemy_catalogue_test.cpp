/*
 * Checks how the catalogue turns a requested enemy type into a new enemy: which template it
 * copies, which speed and flags the copy starts with, and what happens when no template fits. The
 * tests edit the catalogue's template lists directly and then call GetEnemyPrefab. Starting speeds
 * hold until the enemy's first frame, which draws a new walking speed, so the order of setting
 * fields and running a frame matters.
 */
#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "tests/game/enemies/enemy_fixture.h"

namespace {

using enemy_test::EnemyFixture;
using Kind = game::EnemyType::Type;

class EnemyCatalogueTest : public EnemyFixture {};

TEST_F(EnemyCatalogueTest, StartingSpeedsAndFlagsFollowTheKindAndTheRequest) {
    // An archer-kind template, built from the unarmored one, so the walk and run speeds show.
    game::EnemyController& archer = *Prefab("enemies/unarmored");
    // Working on a copy leaves the shared unarmored template unchanged when its kind and Hide flag
    // are altered below.
    engine::Object& archerTemplate = engine.Instantiate(archer.object());
    archerTemplate.SetActive(false);
    auto* archerPrefab = archerTemplate.GetComponent<game::EnemyController>();
    archerPrefab->MyType.enemyType = Kind::EnemyArcher;
    // Set so that the cases asking for no hiding prove the request overwrites the template's own
    // flag.
    archerPrefab->MyType.Hide = true;
    catalogue->EnemyArcherPrefab.Prefabs.push_back({engine::Ref<game::EnemyController>(archerPrefab)});

    // Giants start at 20 whether or not they run and are the ones that give a coin; the others
    // start at 15 when running and 5 when walking.
    struct Case {
        Kind kind;
        bool run, hide;
        float speed;
        bool coin;
    } cases[] = {
        {Kind::EnemyGaintUnarmored, false, false, 20, true},
        {Kind::EnemyGaintUnarmored, true, true, 20, true},
        {Kind::EnemyArcher, true, false, 15, false},
        {Kind::EnemyArcher, false, false, 5, false},  // the template's Hide is cleared by the request
        {Kind::EnemyUnarmored, false, true, 5, false},
        {Kind::EnemyUnarmored, true, false, 15, false},
    };
    for (const Case& c : cases) {
        game::EnemyType type;
        type.enemyType = c.kind;
        type.Run = c.run;
        type.Hide = c.hide;
        game::EnemyController* enemy = catalogue->GetEnemyPrefab(type);
        ASSERT_NE(enemy, nullptr);
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " run " << c.run << " hide " << c.hide);
        EXPECT_EQ(enemy->MyType.enemyType, c.kind);
        EXPECT_EQ(enemy->MyType.Run, c.run);
        EXPECT_EQ(enemy->MyType.Hide, c.hide);
        EXPECT_FLOAT_EQ(enemy->enemyspeed, c.speed);
        EXPECT_EQ(enemy->IGiveCoin, c.coin);
        EXPECT_EQ(enemy->transform().position(), glm::vec3(0.0f));
    }
}

TEST_F(EnemyCatalogueTest, UnknownKindsGiveNothingAndAnEmptyKindFails) {
    game::EnemyType type;
    type.enemyType = static_cast<Kind>(7);
    // A kind outside the known ones yields null, whereas a known kind without a usable template
    // throws.
    EXPECT_EQ(catalogue->GetEnemyPrefab(type), nullptr);
    type.enemyType = Kind::EnemySpear;
    catalogue->EnemySpearPrefab.Prefabs.clear();
    EXPECT_THROW(catalogue->GetEnemyPrefab(type), std::runtime_error);
    // The list now has one entry whose template reference is empty, which must fail just like an
    // empty list.
    catalogue->EnemySpearPrefab.Prefabs.push_back({});
    EXPECT_THROW(catalogue->GetEnemyPrefab(type), std::runtime_error);
}

TEST_F(EnemyCatalogueTest, EveryTemplateOfAKindIsPickedAboutEvenly) {
    std::map<std::string, int> seen;
    catalogue->EnemyUnarmoredPrefab.Prefabs.clear();
    for (const char* name : {"A", "B", "C"}) {
        engine::Object& variant = engine.Instantiate(Prefab("enemies/unarmored")->object());
        variant.SetActive(false);
        variant.name = name;
        catalogue->EnemyUnarmoredPrefab.Prefabs.push_back(
            {engine::Ref<game::EnemyController>(variant.GetComponent<game::EnemyController>())});
    }
    // The default type has to mean the unarmored kind, as that is the list holding A, B and C.
    game::EnemyType type;
    for (int i = 0; i < 300; ++i) {
        game::EnemyController* e = catalogue->GetEnemyPrefab(type);
        // The copy keeps its template's name, which shows which of the three was picked.
        ++seen[e->object().name];
        engine.Destroy(e->object());
    }
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& [name, count] : seen) {
        // An even pick gives about 100 of 300 each, with a standard deviation near 8, so limits of
        // 30 either side leave room for chance.
        EXPECT_GT(count, 70) << name;
        EXPECT_LT(count, 130) << name;
    }
}

TEST_F(EnemyCatalogueTest, WanderersAreTheUnarmoredKinds) {
    game::EnemyController& e = Spawn(Kind::EnemyUnarmored);
    const std::pair<Kind, bool> cases[] = {{Kind::EnemyUnarmored, true},
                                           {Kind::EnemyArcher, false},
                                           {Kind::EnemySpear, false},
                                           {Kind::EnemyGaintUnarmored, true}};
    for (auto [kind, wanders] : cases) {
        // Rewriting the kind on one living enemy shows that the answer follows the current kind,
        // not the one it was created with.
        e.MyType.enemyType = kind;
        EXPECT_EQ(catalogue->IDontUseMoveDirection(e), wanders) << kind;
    }
}

TEST_F(EnemyCatalogueTest, TheFirstFrameDrawsTheWalkingSpeed) {
    struct Case {
        Kind kind;
        bool coin;
        float low, high;
    } cases[] = {
        {Kind::EnemyUnarmored, false, 4, 7},
        {Kind::EnemyUnarmored, true, 14, 20},
        {Kind::EnemyGaintUnarmored, true, 14, 20},
    };
    for (const Case& c : cases) {
        // The speed is drawn from a range, so ten draws per case give a wrong range more chances
        // to show.
        for (int i = 0; i < 10; ++i) {
            game::EnemyController& e = Spawn(c.kind, {float(i) * 3, 0, 0});
            // The flag must be set before the first frame, since it selects the range: an
            // unarmored enemy draws 4 to 7 without it and 14 to 20 with it.
            e.IGiveCoin = c.coin;
            engine.RunFrame();
            EXPECT_GE(e.enemyspeed, c.low);
            EXPECT_LE(e.enemyspeed, c.high);
            engine.Destroy(e.object());
        }
    }
}

}  // namespace
