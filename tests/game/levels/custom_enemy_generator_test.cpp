/*
 * Drives enemy generators through creation, timed sending, refusal, base destruction and faulty
 * data, and checks the effect on the level's counters. A generator draws its wave entries when it
 * wakes, createEnemies then builds those cycles hidden and raises the kill target, and
 * GeneratorEnemies or the timer sends one cycle during play. The first fixture builds small
 * generators by hand on a level whose own wave is set aside, while the last one plays the authored
 * second level. Since the counters carry over what the level already holds, the tests read a
 * baseline first and check differences.
 */
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "game/levels/custom_enemy_generator.h"
#include "game/levels/enemy_manager.h"
#include "tests/engine/log_capture.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace {

using game::CustomEnemyGenerator;
using game::EnemyController;
using game::EnemyType;
using Kinds = std::vector<EnemyType::Type>;

// One step at sixty frames a second. Events are observed once per frame, so a measured time may be
// late by this much.
constexpr double kFrame = 1.0 / 60.0;

// Copies one cycle's references into raw pointers, keeping the entry's order so that index k
// matches SpawnPoints[k] and Directions[k]. A reference may be null, and a cycle past the end
// makes at() throw.
std::vector<EnemyController*> CycleEnemies(const CustomEnemyGenerator& g, size_t cycle) {
    std::vector<EnemyController*> out;
    for (const auto& ref : g.EnemiesList_.at(cycle).EnemyList) out.push_back(ref.Get());
    return out;
}

// Keeps a generator's enemies where they are sent, so that none walks into the arrival volume,
// dies there and so sends a cycle early.
void Hold(const CustomEnemyGenerator& g) {
    // Walks the unsent cycles too, so enemies that come out later are held as well. It has to
    // follow createEnemies, which builds the enemies it marks.
    for (size_t c = 0; c < g.EnemiesList_.size(); ++c)
        for (EnemyController* e : CycleEnemies(g, c))
            if (e) e->dontmove = true;
}

// Generators built on the first level of the authored scene, whose own wave is set aside so that
// only the generator's enemies move; the level's counters keep the wave.
class CustomEnemyGeneratorTest : public testing_support::GameplaySceneFixture {
  protected:
    // The scene must be open before the level's wave can be set aside and before the two pointers
    // are taken from it.
    void SetUp() override {
        OpenGameplay();
        SetAsideTheLevelsEnemies();
        game = &Game();
        level = &Level();
    }

    // A generator under the level with one wave entry per element of `entries`, each enemy with
    // its own spawn point (facing the player) and marker. It wakes when its object is activated.
    CustomEnemyGenerator& Build(const std::vector<Kinds>& entries, int cycles, bool offset = true) {
        engine::Object& root = engine.CreateObject("Generator", &level->object());
        // The object is inactive before the component is added, which holds back the wake until
        // the cycle count and entries are filled in. A wake at AddComponent would draw from an
        // empty EnemiesInformation.
        root.SetActive(false);
        auto& g = root.AddComponent<CustomEnemyGenerator>();
        g.totalcycleofenemies = cycles;
        for (size_t e = 0; e < entries.size(); ++e) {
            game::LevelInfo::EnemyWaveClass wave;
            wave.SlightRandomDirectionEnemiesThatDontUseMoveDirection = offset;
            for (size_t k = 0; k < entries[e].size(); ++k) {
                EnemyType kind;
                kind.enemyType = entries[e][k];
                wave.Enemies.push_back(kind);
                // The suffix is entry then place, so the third enemy of the second entry gets
                // Spawn1_2 and Marker1_2.
                const std::string n = std::to_string(e) + "_" + std::to_string(k);
                engine::Object& spawn = engine.CreateObject("Spawn" + n, &root);
                // Points stand 8 apart in x within an entry and 5 apart in z between entries.
                // Entry 1, enemy 2 gives x = -20 + 16 = -4 and z = 40 + 5 = 45.
                spawn.transform().SetPosition(
                    {-20.0f + 8.0f * static_cast<float>(k), 0.0f, 40.0f + 5.0f * e});
                spawn.transform().SetEulerAngles({0.0f, 180.0f, 0.0f});
                engine::Object& marker = engine.CreateObject("Marker" + n, &root);
                marker.transform().SetPosition({static_cast<float>(k), 0.0f, -18.0f});
                wave.SpawnPoints.emplace_back(&spawn);
                wave.Directions.emplace_back(&marker);
            }
            g.EnemiesInformation.push_back(std::move(wave));
        }
        // This wakes the generator, which draws one entry index per cycle and its first time.
        // Changes to the entries after this point no longer affect the draw, which the failure
        // tests rely on.
        root.SetActive(true);
        return g;
    }
    // Leaves the generator ready to send, with its enemies hidden and already counted in the
    // level's kill target.
    CustomEnemyGenerator& BuildAndCreate(const std::vector<Kinds>& entries, int cycles) {
        CustomEnemyGenerator& g = Build(entries, cycles);
        g.createEnemies();
        return g;
    }
    // Sets the state directly instead of tapping through the main menu, so a test picks the exact
    // moment at which the timer starts to fall.
    void Play() { game->gamestate = State::GamePlay; }
    // Sets the level's count of enemies out to exactly n.
    void SetOut(int n) { level->AddCurrentActiveEnemy(n - level->Getcurrentactiveenemy()); }
    // Runs until the generator's timer is drawn again (it rises instead of falling); false if it
    // never is within `seconds`.
    bool RunUntilTimerRedrawn(const CustomEnemyGenerator& g, double seconds) {
        // Read before any frame runs, so a redraw in the very first frame is noticed too.
        float before = g.timeLeft();
        return RunUntil(
            [&] {
                // The comparison must come before the update below, or the value would be compared
                // with itself and no rise would ever show. A step from 0.01 to 4.2 is a redraw,
                // while 4.2 to 4.18 is ordinary running down.
                const bool redrawn = g.timeLeft() > before;
                before = g.timeLeft();
                return redrawn;
            },
            seconds);
    }
    // Neither pointer owns its object. Both belong to the scene opened in SetUp.
    game::GameManager* game = nullptr;
    game::LevelInfo* level = nullptr;
};

// The draw is random, so eight generators of three cycles give 24 draws. If both entries are
// equally likely, the chance that one of them never turns up is 2 / 2^24, about one in eight
// million.
TEST_F(CustomEnemyGeneratorTest, WakeDrawsAnEntryPerCycleAndCreationBuildsEveryCycleHidden) {
    // Entries of different sizes, so each cycle's enemies show which entry it drew.
    const std::vector<Kinds> entries = {
        {EnemyType::EnemyUnarmored, EnemyType::EnemyUnarmored},
        {EnemyType::EnemyUnarmored, EnemyType::EnemyGaintUnarmored, EnemyType::EnemyUnarmored}};
    std::set<int> drawn;
    for (int build = 0; build < 8; ++build) {
        SCOPED_TRACE("generator " + std::to_string(build));
        // Taken anew for each generator, because those built in earlier rounds have already raised
        // the target.
        const int target = level->totalkillcount;
        CustomEnemyGenerator& g = Build(entries, 3);
        ASSERT_EQ(g.indexes.size(), 3u);
        ASSERT_EQ(g.EnemiesList_.size(), 3u);
        EXPECT_GE(g.timeLeft(), 3.0f);
        EXPECT_LE(g.timeLeft(), 6.0f);
        // Waking also enters the generator in the game manager's list, with the newest at the
        // back.
        EXPECT_EQ(game->EnemyGenerator.back(), &g);
        // Noted before createEnemies, which moves the points to another parent. The comparison
        // further down shows that they keep their place in the world.
        const glm::vec3 spawnAt =
            g.EnemiesInformation[static_cast<size_t>(g.indexes[0])].SpawnPoints[0]->transform().position();
        g.createEnemies();
        int expected = 0;
        for (size_t c = 0; c < 3; ++c) {
            const int index = g.indexes[c];
            // Stops the test before an index out of range is used as a subscript into the entries.
            ASSERT_TRUE(index == 0 || index == 1) << index;
            drawn.insert(index);
            const std::vector<EnemyController*> cycle = CycleEnemies(g, c);
            ASSERT_EQ(cycle.size(), entries[static_cast<size_t>(index)].size());
            for (size_t k = 0; k < cycle.size(); ++k) {
                ASSERT_NE(cycle[k], nullptr);
                EXPECT_EQ(cycle[k]->MyType.enemyType, entries[static_cast<size_t>(index)][k]);
                // Created enemies wait inactive under the enemy manager until their cycle is sent.
                EXPECT_FALSE(cycle[k]->object().activeSelf());
                EXPECT_EQ(cycle[k]->object().parent(), &game::EnemyManager::instance->object());
                EXPECT_EQ(cycle[k]->MoveDirection.Get(),
                          g.EnemiesInformation[static_cast<size_t>(index)].Directions[k].Get());
            }
            expected += static_cast<int>(cycle.size());
        }
        // Draws of 0, 1, 0 would give 2 + 3 + 2 = 7, and the kill target must rise by the same
        // number although none of the enemies is out yet.
        EXPECT_EQ(g.myTotalEnemiesCount(), expected);
        EXPECT_EQ(level->totalkillcount, target + expected);
        // The points of a drawn entry now belong to the level itself, where they were.
        const auto& drawnEntry = g.EnemiesInformation[static_cast<size_t>(g.indexes[0])];
        EXPECT_EQ(drawnEntry.SpawnPoints[0]->parent(), &level->object());
        EXPECT_EQ(drawnEntry.SpawnPoints[0]->transform().position(), spawnAt);
        EXPECT_EQ(drawnEntry.Directions[0]->parent(), &level->object());
    }
    EXPECT_EQ(drawn, (std::set<int>{0, 1})) << "cycles never drew one of the two entries";
}

TEST_F(CustomEnemyGeneratorTest, ACycleIsOutAtOnceAndItsEnemiesAppearAQuarterSecondApart) {
    // One entry makes the draw certain, so both cycles hold these four kinds in this order. The
    // order matters to the placement checks, which go by index.
    CustomEnemyGenerator& g = BuildAndCreate({{EnemyType::EnemyUnarmored, EnemyType::EnemyArcher,
                                               EnemyType::EnemyGaintUnarmored, EnemyType::EnemySpear}},
                                             2);
    Play();
    const int out = level->Getcurrentactiveenemy();
    // The update manager steps the whole cycle from the moment it is sent, including the enemies
    // that are still hidden, so its count rises by four at once.
    const size_t stepped = game::UpdateManager::instance()->enemyCount();
    const double start = engine.time().now;
    g.GeneratorEnemies();
    EXPECT_EQ(g.cyclesSent(), 1);
    EXPECT_EQ(g.totalEnemiesSent(), 4);
    EXPECT_EQ(level->Getcurrentactiveenemy(), out + 4);
    EXPECT_EQ(game::UpdateManager::instance()->enemyCount(), stepped + 4);

    // Placed as the level's own waves are: archers and spear throwers on their point, unarmored
    // and giants off it in +x and +z; all facing as the point does.
    const std::vector<EnemyController*> cycle = CycleEnemies(g, 0);
    for (size_t k = 0; k < cycle.size(); ++k) {
        SCOPED_TRACE("enemy " + std::to_string(k));
        const engine::Object& spawn = *g.EnemiesInformation[0].SpawnPoints[k];
        const glm::vec3 d = cycle[k]->transform().position() - spawn.transform().position();
        // Index 1 is the archer and index 3 the spear thrower, which stand exactly on their
        // points. The other two get an offset of 0 to 20 in x and z, with the height unchanged.
        if (k == 1 || k == 3) {
            EXPECT_LT(glm::length(d), 1e-4f);
        } else {
            EXPECT_GE(d.x, 0.0f);
            EXPECT_LE(d.x, 20.0f);
            EXPECT_GE(d.z, 0.0f);
            EXPECT_LE(d.z, 20.0f);
            EXPECT_NEAR(d.y, 0.0f, 1e-4f);
        }
        EXPECT_NEAR(cycle[k]->transform().eulerAngles().y, 180.0f, 1e-3f);
        EXPECT_EQ(cycle[k]->object().parent(), &game::EnemyManager::instance->object());
    }
    // The value -1 marks an enemy not yet seen active. If one never appears the mark stays and
    // fails the timing check at the end.
    std::vector<double> appeared(cycle.size(), -1.0);
    // Keeps the first time each enemy is seen active, and later calls leave a recorded time alone.
    auto note = [&] {
        for (size_t k = 0; k < cycle.size(); ++k)
            if (appeared[k] < 0.0 && cycle[k]->object().activeSelf()) appeared[k] = engine.time().now - start;
    };
    // Called before any frame runs, so an enemy shown by the send itself is recorded at time 0.
    note();
    RunUntil(
        [&] {
            note();
            // Waiting for the last enemy is enough, as it is due at 3 x 0.25 = 0.75 s, well inside
            // the limit of two seconds.
            return appeared.back() >= 0.0;
        },
        2.0);
    for (size_t k = 0; k < cycle.size(); ++k) {
        SCOPED_TRACE("enemy " + std::to_string(k));
        EXPECT_NEAR(appeared[k], 0.25 * static_cast<double>(k), kFrame + 1e-6);
    }
}

// Out of play the timer stands still and nothing is sent.
class GeneratorOutOfPlayTest : public CustomEnemyGeneratorTest,
                               public ::testing::WithParamInterface<game::GameManager::GameState> {};

// Covers both ways of sending, the timer and a direct call.
TEST_P(GeneratorOutOfPlayTest, TheTimerIsFrozen) {
    CustomEnemyGenerator& g = BuildAndCreate({{EnemyType::EnemyUnarmored}}, 2);
    game->gamestate = GetParam();
    const float left = g.timeLeft();
    // Longer than the largest draw of six seconds, so a timer that still ran would have run out.
    RunFor(7.0);
    g.GeneratorEnemies();
    EXPECT_EQ(g.cyclesSent(), 0);
    EXPECT_FLOAT_EQ(g.timeLeft(), left);
}

INSTANTIATE_TEST_SUITE_P(States, GeneratorOutOfPlayTest,
                         ::testing::Values(game::GameManager::GameState::MainMenu,
                                           game::GameManager::GameState::GameOver,
                                           game::GameManager::GameState::LevelComplete),
                         [](const ::testing::TestParamInfo<game::GameManager::GameState>& p) {
                             // Test names may hold only letters, digits and underscores, so the
                             // state's number is used.
                             return "State" + std::to_string(static_cast<int>(p.param));
                         });

TEST_F(CustomEnemyGeneratorTest, CyclesFollowTheTimerUntilAllAreSent) {
    CustomEnemyGenerator& g = BuildAndCreate({{EnemyType::EnemyUnarmored}}, 3);
    // A death in the arrival volume could send a cycle ahead of the timer and spoil the gaps
    // measured below.
    Hold(g);
    Play();
    double last = engine.time().now;
    for (int c = 1; c <= 3; ++c) {
        SCOPED_TRACE("cycle " + std::to_string(c));
        // The limit is the longest draw of six seconds plus a little slack for the frame in which
        // the timer runs out.
        ASSERT_TRUE(RunUntil([&] { return g.cyclesSent() == c; }, 6.1));
        const double gap = engine.time().now - last;
        EXPECT_GE(gap, 3.0 - 1e-6);
        // The timer is checked once per frame, so the longest gap may overrun by one frame.
        EXPECT_LE(gap, 6.0 + kFrame);
        last = engine.time().now;
    }
    // Again longer than any draw, so a fourth cycle would have shown itself by now.
    RunFor(8.0);
    EXPECT_EQ(g.cyclesSent(), 3);
    EXPECT_EQ(g.totalEnemiesSent(), 3);
}

TEST_F(CustomEnemyGeneratorTest, WithThirtyOutACycleIsRefusedAndTriedAgainAfterAFreshDraw) {
    CustomEnemyGenerator& g = BuildAndCreate({{EnemyType::EnemyUnarmored, EnemyType::EnemyUnarmored}}, 2);
    Hold(g);
    Play();
    // Only the counter is changed and no enemies are added, which is enough because the refusal
    // goes by the count.
    SetOut(game::LevelInfo::MaxEnemyAllow);
    g.GeneratorEnemies();  // the first kill's call is refused the same way
    EXPECT_EQ(g.cyclesSent(), 0);

    // The timer runs out, the cycle is refused and a new time is drawn. The redraw is the visible
    // sign of the refusal, as cyclesSent does not move.
    ASSERT_TRUE(RunUntilTimerRedrawn(g, 6.1));
    const double refused = engine.time().now;
    EXPECT_EQ(g.cyclesSent(), 0);
    EXPECT_EQ(level->Getcurrentactiveenemy(), game::LevelInfo::MaxEnemyAllow);
    EXPECT_GE(g.timeLeft(), 3.0f - 1e-4f);
    EXPECT_LE(g.timeLeft(), 6.0f);

    // One death later there is room, but the generator waits for its timer.
    SetOut(game::LevelInfo::MaxEnemyAllow - 1);
    // Shorter than the smallest draw of three seconds, so a cycle sent in this time would have
    // come from the freed place and not from the timer.
    RunFor(2.9);
    EXPECT_EQ(g.cyclesSent(), 0);
    // With the 2.9 s already run this allows 6.1 s since the refusal, enough for the longest draw.
    ASSERT_TRUE(RunUntil([&] { return g.cyclesSent() == 1; }, 3.2));
    const double retried = engine.time().now - refused;
    EXPECT_GE(retried, 3.0 - 1e-6);
    EXPECT_LE(retried, 6.0 + kFrame);
    // The limit is tested against the count before the send, not after it. One below the limit
    // lets a cycle of two through, which ends one above it.
    EXPECT_EQ(level->Getcurrentactiveenemy(), game::LevelInfo::MaxEnemyAllow + 1);
}

TEST_F(CustomEnemyGeneratorTest, ADestroyedBaseCreditsTheUnsentEnemiesOnceAndStopsTheGenerator) {
    // Three cycles of five make 15 enemies. With one cycle sent, ten remain to be credited when
    // the base falls.
    const Kinds five(5, EnemyType::EnemyUnarmored);
    CustomEnemyGenerator& g = BuildAndCreate({five}, 3);
    Hold(g);
    Play();
    g.GeneratorEnemies();
    ASSERT_EQ(g.totalEnemiesSent(), 5);
    // The baseline is taken after the send, so what follows counts just the credit and the later
    // death.
    const int kills = level->getcurrentkillcount();
    g.BaseDestoryedKillEverything();
    EXPECT_EQ(level->getcurrentkillcount(), kills + 10);
    EXPECT_TRUE(g.stopped());
    // The second call must add nothing, or the same ten enemies would be counted twice towards the
    // target.
    g.BaseDestoryedKillEverything();
    EXPECT_EQ(level->getcurrentkillcount(), kills + 10);

    // The enemies already out stay in play, come out one by one as before, and count when they die.
    const std::vector<EnemyController*> sent = CycleEnemies(g, 0);
    ASSERT_TRUE(sent.front()->object().activeSelf());
    // This enemy was sent, so it was not among the ten credited. Its own death brings the total to
    // 10 + 1 = 11.
    sent.front()->EnemyDeath(false, false, false);
    EXPECT_EQ(level->getcurrentkillcount(), kills + 11);
    // The fifth enemy is due 4 x 0.25 = 1 s after the send. The enemies still hidden when the base
    // fell must appear all the same.
    RunFor(1.0);
    for (EnemyController* e : sent) EXPECT_TRUE(e->dead || e->object().activeSelf());

    // Gives the timer more than its longest draw, then a direct call is tried, and neither may
    // send the second cycle.
    RunFor(7.0);
    g.GeneratorEnemies();
    EXPECT_EQ(g.cyclesSent(), 1);
    EXPECT_EQ(g.totalEnemiesSent(), 5);
}

TEST_F(CustomEnemyGeneratorTest, WithNoCyclesNothingIsCreatedOrSent) {
    // The scene already holds enemies and a target of its own, so the checks compare with these
    // values instead of zero.
    const size_t enemies = Enemies().size();
    const int target = level->totalkillcount;
    CustomEnemyGenerator& g = BuildAndCreate({{EnemyType::EnemyUnarmored, EnemyType::EnemyUnarmored}}, 0);
    EXPECT_TRUE(g.indexes.empty());
    EXPECT_EQ(Enemies().size(), enemies);
    EXPECT_EQ(level->totalkillcount, target);
    Play();
    RunFor(8.0);
    // With no cycle left to send, a direct call in play must also do nothing.
    g.GeneratorEnemies();
    EXPECT_EQ(g.cyclesSent(), 0);
    EXPECT_EQ(Enemies().size(), enemies);
}

// One way to spoil a good wave entry, together with the text that the error line must contain. The
// lambdas given for breakIt capture nothing, which lets them convert to a plain function pointer.
struct BrokenEntry {
    const char* name;
    void (*breakIt)(game::LevelInfo::EnemyWaveClass&);
    const char* logged;
};
// GoogleTest finds this by argument lookup and prints the case by name instead of dumping its
// bytes.
void PrintTo(const BrokenEntry& b, std::ostream* os) {
    *os << b.name;
}

class GeneratorCreationFailureTest : public CustomEnemyGeneratorTest,
                                     public ::testing::WithParamInterface<BrokenEntry> {};

TEST_P(GeneratorCreationFailureTest, IsLoggedAddsNothingToTheTargetAndSendsNothing) {
    CustomEnemyGenerator& g = Build({{EnemyType::EnemyUnarmored, EnemyType::EnemyUnarmored}}, 2);
    // The fault is put in after the wake has drawn and before anything is created. With a single
    // entry, both cycles are bound to meet it.
    GetParam().breakIt(g.EnemiesInformation[0]);
    const int target = level->totalkillcount;
    const size_t publisherCalls = PublisherCalls().size();
    std::vector<std::string> errors;
    {
        // The capture lives only in this block, around the call under test, and its lines are
        // copied out before it ends.
        testing_support::LogCapture log;
        g.createEnemies();
        errors = log.Lines(spdlog::level::err);
    }
    // Both cycles use the spoiled entry, yet a single error line is expected.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("CustomEnemyGenerator"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(GetParam().logged), std::string::npos) << errors[0];
    EXPECT_EQ(PublisherCalls().size(), publisherCalls) << "the generator's failure goes to the log only";
    // The target must not move even if some enemies were built before the fault was met. Enemies
    // that are never sent could not be killed, and the level could not reach its target.
    EXPECT_EQ(level->totalkillcount, target);

    // Its half-built cycles are never sent, and a destroyed base credits none of them.
    Play();
    const int kills = level->getcurrentkillcount();
    g.GeneratorEnemies();
    RunFor(7.0);
    g.BaseDestoryedKillEverything();
    EXPECT_EQ(g.cyclesSent(), 0);
    EXPECT_EQ(level->getcurrentkillcount(), kills);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, GeneratorCreationFailureTest,
    ::testing::Values(BrokenEntry{"KindOutsideTheFour",
                                  [](game::LevelInfo::EnemyWaveClass& w) {
                                      // The first enemy stays valid, so the fault lies part of the
                                      // way through the entry and not at its start.
                                      w.Enemies[1].enemyType = static_cast<EnemyType::Type>(7);
                                  },
                                  "kind 7"},
                      BrokenEntry{"TooFewMarkers",
                                  [](game::LevelInfo::EnemyWaveClass& w) { w.Directions.pop_back(); },
                                  "Directions"},
                      BrokenEntry{"TooFewSpawnPoints",
                                  [](game::LevelInfo::EnemyWaveClass& w) { w.SpawnPoints.pop_back(); },
                                  "SpawnPoints"}),
    [](const ::testing::TestParamInfo<BrokenEntry>& p) { return std::string(p.param.name); });

// The authored second level: its own wave and its generators, run as a player plays it.
class LevelWithGeneratorsTest : public testing_support::GameplaySceneFixture {
  protected:
    // The level number and index are stored first and Retry then loads the scene anew from them.
    // The pointers are taken after that, because those from the first load would belong to the
    // replaced scene.
    void SetUp() override {
        OpenGameplay();
        Keys().SetLevelNumber(2);
        Keys().SetLevelNumberIndex(2);
        Retry();
        game = &Game();
        level = &Level();
        // Guards the call to front() below, which is undefined on an empty list.
        ASSERT_FALSE(game->EnemyGenerator.empty()) << "level '" << level->LevelName << "' has no generator";
        first = game->EnemyGenerator.front();
    }
    // Adds up the level's own wave table, which leaves the generators' enemies out.
    int TableEnemies() const {
        int n = 0;
        for (const auto& entry : level->EnemiesInformation) n += static_cast<int>(entry.Enemies.size());
        return n;
    }

    game::GameManager* game = nullptr;
    game::LevelInfo* level = nullptr;
    CustomEnemyGenerator* first = nullptr;
};

TEST_F(LevelWithGeneratorsTest, TheTargetCountsTheGeneratorsButOnlyTheTableIsOutAtFirst) {
    int generated = 0;
    for (CustomEnemyGenerator* g : game->EnemyGenerator) {
        EXPECT_GT(g->myTotalEnemiesCount(), 0);
        generated += g->myTotalEnemiesCount();
        for (size_t c = 0; c < g->EnemiesList_.size(); ++c)
            for (EnemyController* e : CycleEnemies(*g, c)) EXPECT_FALSE(e->object().activeSelf());
    }
    // Hidden enemies count towards the target from the start, while the count of enemies out
    // leaves them aside until their cycle is sent.
    EXPECT_EQ(level->totalkillcount, TableEnemies() + generated);
    EXPECT_EQ(level->Getcurrentactiveenemy(), TableEnemies());
}

TEST_F(LevelWithGeneratorsTest, TheFirstCycleComesThreeToSixSecondsIntoPlay) {
    RunFor(8.0);  // the main menu does not run the timer
    EXPECT_EQ(first->cyclesSent(), 0);
    // With the table's enemies off the field no kill can send the cycle before the timer does.
    SetAsideTheLevelsEnemies();
    TapToStart();
    const double started = engine.time().now;
    ASSERT_TRUE(RunUntil([&] { return first->cyclesSent() == 1; }, 6.1));
    EXPECT_GE(engine.time().now - started, 3.0 - 1e-6);
    // No kill has happened, so it was the timer that sent the cycle.
    EXPECT_EQ(level->getcurrentkillcount(), 0);
}

TEST_F(LevelWithGeneratorsTest, TheFirstKillSendsTheFirstGeneratorsNextCycleAtOnce) {
    TapToStart();
    std::vector<int> before;
    // Kept for each generator, so that the kill can be shown to move the first one and leave the
    // others as they were.
    for (CustomEnemyGenerator* g : game->EnemyGenerator) before.push_back(g->cyclesSent());
    ASSERT_EQ(before.front(), 0);
    EnemyController* victim = nullptr;
    // Takes the last enemy that is alive and shown. Hidden generator enemies are passed over, as
    // they are not in play yet.
    for (EnemyController* e : Enemies())
        if (e->object().activeInHierarchy() && !e->dead) victim = e;
    ASSERT_NE(victim, nullptr);
    victim->EnemyDeath(false, false, false);
    // No frame runs between the death and this check, so the cycle was sent within the death call
    // itself.
    EXPECT_EQ(first->cyclesSent(), 1);
    for (size_t i = 1; i < before.size(); ++i) EXPECT_EQ(game->EnemyGenerator[i]->cyclesSent(), before[i]);
    // Later kills do not send more.
    for (EnemyController* e : Enemies())
        if (e != victim && e->object().activeInHierarchy() && !e->dead) {
            e->EnemyDeath(false, false, false);
            break;
        }
    EXPECT_EQ(first->cyclesSent(), 1);
}

}  // namespace
