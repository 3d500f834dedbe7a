// The authored levels, each played through in-process as the program plays it: it loads without a
// failure, brings its own mix of enemy kinds, places no enemy inside scenery, and the autoplay
// with the full loadout finishes it only by killing every archer and spear thrower, while an idle
// player loses every level after the first within three minutes. The level list as a whole gets
// harder along the first pass and gives no two levels the same mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <tuple>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "frontend/autoplay_driver.h"
#include "game/levels/custom_enemy_generator.h"
#include "game/levels/enemy_type.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace {

using Kind = game::EnemyType::Type;
using frontend::AutoplayDriver;

struct AuthoredLevel {
    int position;  // in the authored order, 0 first
    const char* name;
    std::set<Kind> kinds;  // the kinds of enemy it brings, from its table and generators
};

constexpr Kind U = Kind::EnemyUnarmored, G = Kind::EnemyGaintUnarmored, A = Kind::EnemyArcher,
               S = Kind::EnemySpear;
const AuthoredLevel kLevels[] = {
    {0, "Green Meadow", {U}},
    {1, "Stone Village", {U, G, A, S}},
    {2, "Harbour Fort", {U, G, A, S}},
    {3, "Desert Fort", {U, G, A, S}},
    {4, "Snowy Pass", {U, G, A, S}},
    {5, "Autumn Forest", {U, G, A, S}},
    {6, "Riverside Mill", {U, G, A, S}},
    {7, "Castle Keep", {U, G, A, S}},
};

void PrintTo(const AuthoredLevel& level, std::ostream* os) {
    *os << level.name;
}

bool Shoots(const game::EnemyController& e) {
    return e.MyType.IsEnemyArcher() || e.MyType.IsEnemySpear();
}

bool Under(const engine::Object& o, const engine::Object& root) {
    for (const engine::Object* p = &o; p; p = p->parent())
        if (p == &root) return true;
    return false;
}

std::string LevelName(const ::testing::TestParamInfo<AuthoredLevel>& level) {
    return "Level" + std::to_string(level.param.position + 1);
}

class AuthoredLevelTest : public testing_support::GameplaySceneFixture,
                          public ::testing::WithParamInterface<AuthoredLevel> {
  protected:
    // The level at its place in the first pass (so extra time runs from the second level on), with
    // the first loadout, or with every weapon bought and in the loadout.
    void OpenLevel(bool fullLoadout) {
        OpenGameplay();
        if (fullLoadout) {
            for (int w = 1; w < 4; ++w) Keys().SetWeaponLockStatus(w, 1);
            Keys().SetCurrentSelectedWeapons(game::CurrentSelectedWeapons{
                {game::Weapon::Arrow, game::Weapon::Sword, game::Weapon::Nuke, game::Weapon::Grenade}});
        }
        Keys().SetLevelNumber(GetParam().position + 1);
        Keys().SetLevelNumberIndex(GetParam().position + 1);
        Retry();
        ASSERT_EQ(Level().LevelName, GetParam().name);
    }
    // Plays with the driver until the state is reached or the time is up.
    bool PlayUntil(AutoplayDriver::Mode mode, game::GameManager::GameState until, double seconds) {
        AutoplayDriver driver(engine, 0.0, mode);
        engine.input().SetDriver(&driver);
        // The driver goes on to the next load once the state is reached, so the game manager may
        // be gone between checks.
        const bool reached = RunUntil(
            [&] { return game::GameManager::instance && game::GameManager::instance->gamestate == until; },
            seconds);
        engine.input().SetDriver(nullptr);
        return reached;
    }
    // Scenery or obstacle markers of the level touching a sphere where an enemy stands.
    std::vector<std::string> Blocking(glm::vec3 at) {
        std::vector<std::string> names;
        for (engine::Collider* c : engine.physics().OverlapSphere(at + glm::vec3(0, 1.2f, 0), 0.6f))
            if (Under(c->object(), Level().object()) && c->object().tag != "Ground")
                names.push_back(c->object().Path());
        return names;
    }
    void ExpectClear(const game::LevelInfo::EnemyWaveClass& entry, const char* where) {
        for (size_t i = 0; i < entry.Enemies.size(); ++i) {
            const glm::vec3 spawn = entry.SpawnPoints.at(i)->transform().position();
            // Walkers land anywhere in a 20 x 20 square past their spawn point.
            const bool offset =
                entry.SlightRandomDirectionEnemiesThatDontUseMoveDirection &&
                (entry.Enemies[i].IsEnemyUnarmored() || entry.Enemies[i].IsEnemyGaintUnarmored());
            for (glm::vec3 d : offset ? std::vector<glm::vec3>{{0, 0, 0}, {20, 0, 0}, {0, 0, 20}, {20, 0, 20}}
                                      : std::vector<glm::vec3>{{0, 0, 0}})
                EXPECT_EQ(Blocking(spawn + d), std::vector<std::string>{})
                    << where << " spawn " << i << " +" << d.x << "," << d.z;
        }
    }
};

TEST_P(AuthoredLevelTest, LoadsWithItsKindsAndPlacesNoEnemyInsideScenery) {
    OpenLevel(false);
    std::set<Kind> kinds;
    for (const game::EnemyController* e : Enemies()) kinds.insert(e->MyType.enemyType);
    EXPECT_EQ(kinds, GetParam().kinds);
    EXPECT_EQ(Level().totalkillcount, static_cast<int>(Enemies().size()));
    for (const auto& entry : Level().EnemiesInformation) ExpectClear(entry, "table");
    for (const game::CustomEnemyGenerator* g : Game().EnemyGenerator)
        for (const auto& entry : g->EnemiesInformation) ExpectClear(entry, g->object().name.c_str());
    EXPECT_EQ(engine.failureCount(), 0u);
}

TEST_P(AuthoredLevelTest, TheFullLoadoutWinsOnlyByKillingEveryShooter) {
    OpenLevel(true);
    ASSERT_TRUE(PlayUntil(AutoplayDriver::Mode::Aim, State::LevelComplete, 240.0))
        << "ended in state " << static_cast<int>(Game().gamestate);
    for (const game::EnemyController* e : Enemies())
        if (Shoots(*e)) {
            EXPECT_TRUE(e->dead) << e->object().Path() << " is alive at the level's end";
        }
    EXPECT_GE(Level().getcurrentkillcount(), Level().totalkillcount);
    EXPECT_EQ(engine.failureCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Levels, AuthoredLevelTest, ::testing::ValuesIn(kLevels), LevelName);

// With the first loadout. Only the first level has no one who shoots back.
class IdlePlayerTest : public AuthoredLevelTest {};

TEST_P(IdlePlayerTest, LosesTheLevelWithinThreeMinutes) {
    OpenLevel(false);
    EXPECT_TRUE(PlayUntil(AutoplayDriver::Mode::Idle, State::GameOver, 180.0))
        << "still in state " << static_cast<int>(Game().gamestate) << " after three minutes";
}

INSTANTIATE_TEST_SUITE_P(LevelsAfterTheFirst, IdlePlayerTest,
                         ::testing::ValuesIn(kLevels + 1, std::end(kLevels)), LevelName);

// What one level can bring: its table's kinds, and per generator its cycles and entries.
struct Mix {
    std::map<Kind, int> table;
    std::vector<std::pair<int, std::vector<std::map<Kind, int>>>> generators;
    bool operator<(const Mix& o) const {
        return std::tie(table, generators) < std::tie(o.table, o.generators);
    }
    // The fewest enemies it can create: every cycle takes the generator's smallest entry.
    int Fewest() const {
        int n = 0;
        for (const auto& [kind, count] : table) n += count;
        for (const auto& [cycles, entries] : generators) {
            int smallest = INT_MAX;
            for (const auto& e : entries) {
                int size = 0;
                for (const auto& [kind, count] : e) size += count;
                smallest = std::min(smallest, size);
            }
            n += cycles * (entries.empty() ? 0 : smallest);
        }
        return n;
    }
};

std::map<Kind, int> Counts(const game::LevelInfo::EnemyWaveClass& entry) {
    std::map<Kind, int> out;
    for (const game::EnemyType& t : entry.Enemies) ++out[t.enemyType];
    return out;
}

TEST(AuthoredLevelList, EveryLevelHasItsOwnMixAndThePassNeverGetsEasier) {
    engine::ContentLibrary content{BARRAGE_CONTENT_DIR};
    const auto managers = content.SceneTemplate("Gameplay").GetComponentsInChildren<game::LevelManager>(true);
    ASSERT_EQ(managers.size(), 1u);
    const auto& levels = managers.front()->Levels;
    ASSERT_EQ(levels.size(), std::size(kLevels));
    std::set<Mix> mixes;
    int fewestBefore = 0, fewestFirst = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        const game::LevelInfo& level = *levels[i];
        SCOPED_TRACE(level.LevelName);
        EXPECT_EQ(level.LevelName, kLevels[i].name);
        Mix mix;
        for (const auto& entry : level.EnemiesInformation)
            for (const auto& [kind, count] : Counts(entry)) mix.table[kind] += count;
        for (const auto* g : level.object().GetComponentsInChildren<game::CustomEnemyGenerator>(true)) {
            std::vector<std::map<Kind, int>> entries;
            for (const auto& entry : g->EnemiesInformation) entries.push_back(Counts(entry));
            mix.generators.emplace_back(g->totalcycleofenemies, entries);
        }
        EXPECT_TRUE(mixes.insert(mix).second) << "the same mix as an earlier level";
        EXPECT_GE(mix.Fewest(), fewestBefore) << "fewer enemies than the level before";
        fewestBefore = mix.Fewest();
        if (i == 0) fewestFirst = fewestBefore;
    }
    EXPECT_GT(fewestBefore, fewestFirst) << "the last level brings more than the first";
}

}  // namespace
