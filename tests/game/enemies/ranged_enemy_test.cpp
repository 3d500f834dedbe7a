/*
 * Puts archers and spear throwers through their whole course in the gameplay scene: the march to a
 * post, readying, the throw, the flight, the hit on the player and the enemy's own death. Most
 * tests take an enemy that is no longer stepped, so the test alone decides when it readies and
 * throws. Readying puts the pool's current projectile in the hand, and shooting releases it, moves
 * the cursor on and remembers it as the one in flight. Both need the game to be in play and the
 * enemy alive. The later tests let the attack clips do the throwing, at hand-placed posts and then
 * in levels 2 and 3.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "engine/media/animator.h"
#include "engine/media/renderer.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/analytics/run_summary.h"
#include "game/enemies/enemy_animator_controller.h"
#include "game/enemies/enemy_archer_controller.h"
#include "game/enemies/enemy_event_handler.h"
#include "game/enemies/enemy_spear_controller.h"
#include "game/flow/player_manager.h"
#include "game/interface/ui_manager.h"
#include "game/player/player_controller.h"
#include "game/player/player_health_trigger.h"
#include "game/weapons/weapon_info.h"
#include "tests/game/enemies/enemy_fixture.h"

namespace {

using enemy_test::State;
using game::RangedEnemyController;
using game::WeaponInfo;
using Kind = game::EnemyType::Type;

// Serves as the tolerance for throw times, which are only noticed once per frame: 1.5 frames is 25
// ms.
constexpr float kFrame = 1.0f / 60.0f;

// What tells the two kinds apart, as a player sees it.
struct RangedCase {
    // Also names the test instance, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    Kind kind;
    glm::vec3 modelAngles;  // the stance at the post
    float readyScale;       // in the hand
    float flightScale;      // at the end of the flight
    // Compared with the clip of the animator's current state, so it must match the authored
    // controller exactly.
    const char* attackClip;
    const char* hand;  // the hand bone's path under the enemy
};

// The arrow grows from two thirds to full size in flight. The ready scale is compared for exact
// equality, so its digits must stay as the game sets them.
const RangedCase kArcher{
    "Archer", Kind::EnemyArcher, {0, 90, 0}, 0.6666663f, 1.0f, "bow_draw", "Model/Hips/Torso/ArmL/HandL"};
// The spear goes the other way and shrinks to half its size, so the two kinds together check the
// scale change in both directions.
const RangedCase kSpear{
    "SpearThrower", Kind::EnemySpear, {0, 0, 0}, 1.0f, 0.5f, "spear_throw", "Model/Hips/Torso/ArmR/HandR"};

// GoogleTest finds this by argument lookup and prints the name in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const RangedCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds to the enemy fixture the player's hit volume, the damage tint and helpers that spawn, hold
// and fire a ranged enemy. The pointers refer to scene objects, so they hold for one test only.
class RangedEnemyFixture : public enemy_test::EnemyFixture {
  protected:
    // The base set-up has to come first, because the player manager and the UI manager are looked
    // up in the scene it prepares.
    void SetUp() override {
        EnemyFixture::SetUp();
        player = &game::PlayerManager::Current();
        target = &player->PlayerHealth->object();
        tint = &game::UIManager::instance->GamePlayPlayerHealthDamageShowImage->object();
    }

    // A new enemy of the kind from the catalogue, sent as the level sends it, marching to a post.
    RangedEnemyController& SpawnRanged(Kind kind, glm::vec3 at, glm::vec3 post) {
        // The marker gives the post its position. MoveDirection refers to this object, so it has
        // to stay in the scene while the enemy marches.
        auto& marker = engine.CreateObject("Post");
        marker.transform().localPosition = post;
        game::EnemyType type;
        type.enemyType = kind;
        game::EnemyController* enemy = catalogue->GetEnemyPrefab(type);
        enemy->transform().SetPosition(at);
        enemy->transform().SetEulerAngles({0, 180, 0});
        enemy->transform().SetParent(&catalogue->transform(), true);
        enemy->MoveDirection.Reset(&marker);
        // Registration is what gets the enemy stepped each frame; Held takes it back to stop the
        // march.
        updates->RegisterSlicedUpdate(enemy);
        // Keeps the level's number of active enemies in step with the one just sent.
        level->AddCurrentActiveEnemy(1);
        auto* ranged = dynamic_cast<RangedEnemyController*>(enemy);
        // Throws instead of using a fatal assertion, which GoogleTest allows only in functions
        // that return void.
        if (!ranged) throw std::runtime_error("the catalogue's enemy of this kind is not a ranged enemy");
        return *ranged;
    }
    // An enemy for driving by hand: past its first frame, not stepped, in play.
    RangedEnemyController& Held(Kind kind, glm::vec3 at = {0, 0, 30}) {
        // The post lies 20 units ahead, far outside the arrival distance of 1, so the enemy does
        // not count as arrived and start its own attacks.
        RangedEnemyController& e = SpawnRanged(kind, at, at + glm::vec3(0, 0, -20));
        // Deregistered before the frame runs, so the enemy never takes a step towards its post.
        updates->DeregisterSlicedUpdate(&e);
        engine.RunFrame();
        game->gamestate = State::GamePlay;
        return e;
    }
    // Readies and throws one projectile; returns it.
    WeaponInfo& Throw(RangedEnemyController& e) {
        e.ReadyWeapon();
        // Fetched before the shot, because shooting moves the cursor and the same call would then
        // return the next projectile. Passing false leaves the cursor where it is.
        WeaponInfo& projectile = e.GetProjectile(false);
        e.ShootProjectile();
        return projectile;
    }
    // Puts the player's hit volume `distance` away from the projectile in the enemy's hand, so a
    // flight of that length follows.
    void TargetAt(RangedEnemyController& e, float distance) {
        // The projectile must be in the hand before it is measured. A following Throw readies the
        // same one again, as the cursor has not moved, so the flight starts from the point
        // measured here.
        e.ReadyWeapon();
        const glm::vec3 from = e.GetProjectile(false).transform().position();
        // Normalising the slanted direction makes the distance exact, so 90 gives a flight of 90
        // units whatever the direction's own length is.
        target->transform().SetPosition(from + glm::normalize(glm::vec3(0.3f, 0.2f, -1.0f)) * distance);
    }
    glm::vec3 TargetPosition() const { return target->transform().position(); }
    // Drops the height, so that the distance to a post is measured over the ground.
    static glm::vec3 Flat(glm::vec3 v) { return {v.x, 0, v.z}; }
    // Installs a fresh summary and opens an attempt in it. The counters below read the latest
    // attempt, so one must exist first, and only what happens after this call is counted.
    game::RunSummary& Summary() {
        auto& summary = engine.services().Set(std::make_shared<game::RunSummary>());
        summary.BeginAttempt("Meadow", 1, engine.time().now);
        return summary;
    }
    // A counter that was never raised has no entry and reads as 0, which lets tests expect zero
    // without creating it.
    static int64_t Count(const game::RunSummary& s, const char* counter) {
        const auto& counts = s.attempts().back().counts;
        auto it = counts.find(counter);
        return it == counts.end() ? 0 : it->second;
    }
    // Looks up a group and then a key in it, such as enemyProjectiles and EnemyArcher. A missing
    // group or key reads as 0.
    static int64_t Count(const game::RunSummary& s, const char* group, const char* key) {
        const auto& keyed = s.attempts().back().keyed;
        auto g = keyed.find(group);
        if (g == keyed.end()) return 0;
        auto it = g->second.find(key);
        return it == g->second.end() ? 0 : it->second;
    }

    game::PlayerController* player = nullptr;
    // The object of the player's hit volume: what enemies aim at and what TargetAt moves.
    engine::Object* target = nullptr;
    // Its active flag shows whether the damage flash has played.
    engine::Object* tint = nullptr;
};

// Each test on this suite runs once for the archer and once for the spear thrower.
class RangedKindTest : public RangedEnemyFixture, public testing::WithParamInterface<RangedCase> {};

INSTANTIATE_TEST_SUITE_P(Kinds, RangedKindTest, testing::Values(kArcher, kSpear),
                         [](const testing::TestParamInfo<RangedCase>& kind) { return kind.param.name; });

TEST_P(RangedKindTest, StandsStillInTheMainMenuThenMarchesToItsPostStopsAndFacesThePlayer) {
    const RangedCase& c = GetParam();
    RangedEnemyController& e = SpawnRanged(c.kind, {4, 0, 40}, {-2, 0, 26});
    // One frame passes before the start is noted, so that a first-frame adjustment is not mistaken
    // for a step.
    engine.RunFrame();
    const glm::vec3 start = e.transform().position();
    RunFor(3.0);
    // Compared exactly, without a tolerance, so the slightest drift fails.
    EXPECT_EQ(e.transform().position(), start) << "no step at all in the main menu";
    EXPECT_EQ(e.EAC->animator->currentState()->name, "Idle") << "no walking on the spot";

    game->gamestate = State::GamePlay;
    engine.RunFrame();
    EXPECT_EQ(e.EAC->animator->currentState()->name, "Walk");
    EXPECT_NE(e.transform().position(), start);
    // The post is about 15.2 units away and arrival counts from 1 unit, so some 14.2 units must be
    // walked in 5 seconds.
    ASSERT_TRUE(RunUntil([&] { return e.dontmove; }, 5.0)) << "never arrived";
    EXPECT_LE(glm::length(Flat(e.transform().position()) - glm::vec3(-2, 0, 26)), 1.0f + 1e-4f);

    // At the post: the attack plays without root motion, the model takes its stance and the enemy
    // looks straight at the player's hit volume (tilting up to it).
    engine::Animator& animator = *e.EAC->animator;
    // Arrival is seen at the end of a frame; one more lets the animator and the stance follow it.
    engine.RunFrame();
    EXPECT_EQ(animator.GetInteger("Phase"), 3);
    EXPECT_EQ(animator.currentState()->clip, c.attackClip);
    EXPECT_FALSE(animator.applyRootMotion);
    const glm::vec3 angles = e.EAC->transform().localEulerAngles();
    EXPECT_NEAR(glm::length(angles - c.modelAngles), 0.0f, 0.01f);
    const glm::vec3 toPlayer = glm::normalize(TargetPosition() - e.transform().position());
    // A dot product of 0.9999 allows an error of about 0.8 degrees.
    EXPECT_GT(glm::dot(e.transform().forward(), toPlayer), 0.9999f);
    // Makes sure the aim really has an upward part; on level ground the check above would pass
    // without any tilt.
    EXPECT_GT(toPlayer.y, 0.1f) << "the player stands above the field";

    const glm::vec3 post = e.transform().position();
    // Three seconds cover a full cycle of either attack clip, 2.6 s or 2.4 s, so movement carried
    // by the clip would show up here.
    RunFor(3.0);
    EXPECT_NEAR(glm::length(e.transform().position() - post), 0.0f, 0.02f) << "it stays at its post";
}

// The pool is a ring of ten. No frame runs between the throws, so the eleventh takes back the
// first projectile while its flight is still going on.
TEST_P(RangedKindTest, ItsTenProjectilesWaitUnderTheEnemyManagerAndTheEleventhThrowReusesTheFirst) {
    RangedEnemyController& e = Held(GetParam().kind);
    ASSERT_EQ(e.pool().size(), 10u);
    std::set<WeaponInfo*> distinct;
    for (const auto& ref : e.pool()) {
        ASSERT_TRUE(ref);
        EXPECT_FALSE(ref->object().activeSelf());
        EXPECT_EQ(ref->object().parent(), &catalogue->object());
        EXPECT_TRUE(ref->object().CompareTag("EnemyArrow")) << "the player's hit volume counts only that tag";
        EXPECT_NE(ref->object().GetComponent<engine::Collider>(), nullptr);
        // A set drops duplicates, so ten entries at the end prove that no projectile fills two
        // places.
        distinct.insert(ref.Get());
    }
    EXPECT_EQ(distinct.size(), 10u);

    std::vector<WeaponInfo*> thrown;
    for (int i = 0; i < 11; ++i) {
        thrown.push_back(&Throw(e));
        // Several flights overlap here, and the controller remembers only the latest.
        EXPECT_EQ(e.inFlight(), thrown.back());
    }
    EXPECT_EQ(std::set<WeaponInfo*>(thrown.begin(), thrown.begin() + 10).size(), 10u);
    EXPECT_EQ(thrown[10], thrown[0]);
    // The cursor went from 9 back to 0 with the tenth throw and to 1 with the eleventh.
    EXPECT_EQ(e.cursor(), 1);
}

TEST_P(RangedKindTest, ReadyingPutsTheCurrentProjectileInTheHandAndForgetsTheOneInFlight) {
    const RangedCase& c = GetParam();
    RangedEnemyController& e = Held(c.kind);
    // The path is searched from the enemy's root; a renamed bone in the model makes it null.
    engine::Object* hand = e.object().FindChild(c.hand);
    ASSERT_NE(hand, nullptr);

    // Leaves the cursor at 1 with the first projectile in flight, so there is something for
    // readying to forget.
    Throw(e);
    ASSERT_NE(e.inFlight(), nullptr);
    WeaponInfo& next = e.GetProjectile(false);
    next.Mesh_->SetEnabled(false);  // left over from an earlier flight
    e.ReadyWeapon();
    EXPECT_EQ(e.cursor(), 1) << "readying does not move the cursor";
    EXPECT_EQ(e.inFlight(), nullptr);
    EXPECT_TRUE(next.object().activeSelf());
    EXPECT_TRUE(next.Mesh_->enabled());
    // Kinematic, so that physics does not pull it out of the hand.
    EXPECT_TRUE(next.rig->isKinematic);
    EXPECT_EQ(next.object().parent(), hand);
    const engine::Transform& t = next.transform();
    // Position and angles are local to the hand bone, so the check does not depend on the pose of
    // the animation.
    EXPECT_NEAR(glm::length(t.localPosition - RangedEnemyController::kReadyPosition), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::length(t.localEulerAngles() - glm::vec3(270, 0, 0)), 0.0f, 0.01f);
    EXPECT_EQ(t.localScale, glm::vec3(c.readyScale));
}

// Ninety units in two seconds is 45 units a second, or 0.75 units in each of the 120 frames.
TEST_P(RangedKindTest, AThrowAtATargetNinetyUnitsAwayArrivesAfterTwoSecondsAtItsFlightScale) {
    const RangedCase& c = GetParam();
    RangedEnemyController& e = Held(c.kind);
    TargetAt(e, 90.0f);
    // Read while the projectile is still in the hand, to show that leaving the hand does not shift
    // it.
    const glm::vec3 from = e.GetProjectile(false).transform().position();
    WeaponInfo& p = Throw(e);
    // Out of the hand, where it was, pointing at the target.
    EXPECT_EQ(p.object().parent(), &catalogue->object());
    EXPECT_NEAR(glm::length(p.transform().position() - from), 0.0f, 1e-4f);
    EXPECT_GT(glm::dot(p.transform().forward(), glm::normalize(TargetPosition() - from)), 0.9999f);
    EXPECT_NEAR(e.flightLength(), 90.0f, 1e-3f);

    RunFrames(117);  // 1.95 s: 2.25 units to go
    EXPECT_EQ(e.inFlight(), &p);
    EXPECT_NEAR(glm::length(TargetPosition() - p.transform().position()), 2.25f, 0.01f);
    EXPECT_NEAR(p.transform().localScale.x, c.flightScale, 1e-5f) << "the scale tween is quick";
    // These complete the 120 frames. The flight must then be on the target and no longer be
    // remembered.
    RunFrames(3);
    EXPECT_NEAR(glm::length(TargetPosition() - p.transform().position()), 0.0f, 1e-3f);
    EXPECT_EQ(e.inFlight(), nullptr) << "the flight is over";
    // Exact equality: the tween has to finish on the flight scale itself, not merely close to it.
    EXPECT_EQ(p.transform().localScale, glm::vec3(c.flightScale));
}

TEST_P(RangedKindTest, ADeathCancelsTheFlightOnlyWhenAtMostHalfOfItIsLeft) {
    struct Case {
        int framesFlown;  // of 120 for the whole flight
        bool hidden;
    };
    // After 72 of 120 frames 40 percent is left, so the projectile is hidden. After 36 frames 70
    // percent is left, so it flies on and hits.
    for (const Case k : {Case{72, true}, Case{36, false}}) {
        SCOPED_TRACE(testing::Message() << k.framesFlown << " of 120 frames flown");
        // A new enemy for each case, since the previous one is dead and can no longer throw.
        RangedEnemyController& e = Held(GetParam().kind);
        TargetAt(e, 90.0f);
        WeaponInfo& p = Throw(e);
        RunFrames(k.framesFlown);
        // Read just before the death and compared as a difference, so the cases do not depend on
        // each other.
        const int health = player->health();
        e.EnemyDeath(false, false, false);
        EXPECT_EQ(p.object().activeSelf(), !k.hidden);
        const glm::vec3 at = p.transform().position();
        // Runs the rest of the flight and half a second more, so that a hit on arrival has time to
        // cost health.
        RunFrames(120 - k.framesFlown + 30);
        if (k.hidden) {
            EXPECT_EQ(p.transform().position(), at) << "its flight ends where it was hidden";
            EXPECT_EQ(player->health(), health);
        } else {
            EXPECT_NEAR(glm::length(p.transform().position() - TargetPosition()), 0.0f, 1e-3f);
            EXPECT_EQ(player->health(), health - 1) << "it still hits";
        }
    }
    // Nothing in flight (just readied): a death leaves the projectile in the hand.
    RangedEnemyController& e = Held(GetParam().kind);
    // Readying clears the projectile in flight, so the kill rule has nothing to hide.
    e.ReadyWeapon();
    e.EnemyDeath(false, false, false);
    EXPECT_TRUE(e.GetProjectile(false).object().activeSelf());
}

// Events come in two ways: through the model's event handler, and straight to the controller. Each
// way is tried in the states outside play, and again in play once the enemy is dead.
TEST_P(RangedKindTest, AnimationEventsOutsidePlayOrAfterDeathDoNothing) {
    RangedEnemyController& e = Held(GetParam().kind);
    game::RunSummary& summary = Summary();
    auto* events = e.EAC->object().GetComponent<game::EnemyEventHandler>();
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->EC.Get(), &e) << "the model's events reach its own controller";
    // A throw that was wrongly let through would show as an active projectile, a moved cursor, a
    // remembered flight or a count.
    const auto nothingHappened = [&] {
        for (const auto& ref : e.pool()) EXPECT_FALSE(ref->object().activeSelf());
        EXPECT_EQ(e.cursor(), 0);
        EXPECT_EQ(e.inFlight(), nullptr);
        EXPECT_EQ(Count(summary, "enemyProjectiles", e.kind().name), 0);
    };
    for (State state : {State::MainMenu, State::GameOver, State::LevelComplete}) {
        SCOPED_TRACE(static_cast<int>(state));
        game->gamestate = state;
        // This pair takes the route of a real animation event; the next pair calls the controller
        // itself, which has to refuse as well.
        events->ReadyWeapon();
        events->WeaponAttack();
        e.ReadyWeapon();
        e.ShootProjectile();
        nothingHappened();
    }
    game->gamestate = State::GamePlay;
    e.EnemyDeath(false, false, false);
    events->ReadyWeapon();
    events->WeaponAttack();
    e.ReadyWeapon();  // late events that skip the manager's check
    e.ShootProjectile();
    nothingHappened();
}

// The first flight ends at 2.0 s and the second, thrown at 0.5 s, at 2.5 s. The end of the first
// must not clear the memory of the second.
TEST_F(RangedEnemyFixture, AnEarlierFlightThatLandsLeavesTheLaterOneInFlight) {
    RangedEnemyController& e = Held(Kind::EnemyArcher);
    TargetAt(e, 90.0f);
    WeaponInfo& first = Throw(e);
    RunFor(0.5);
    WeaponInfo& second = Throw(e);
    RunFor(1.6);  // the first has landed, the second has 0.4 s to go
    EXPECT_NEAR(glm::length(first.transform().position() - TargetPosition()), 0.0f, 1e-3f);
    ASSERT_EQ(e.inFlight(), &second);
    // With 0.4 of 2 seconds left, a fifth of the way, the kill rule applies to the second arrow.
    e.EnemyDeath(false, false, false);
    EXPECT_FALSE(second.object().activeSelf()) << "the death still cancels the flight in progress";
}

TEST_F(RangedEnemyFixture, TheEnemyManagerSendsEachEventToTheControllerOfTheEnemysKind) {
    RangedEnemyController& archer = Held(Kind::EnemyArcher, {-3, 0, 30});
    RangedEnemyController& spear = Held(Kind::EnemySpear, {3, 0, 30});
    for (RangedEnemyController* e : {&archer, &spear}) {
        // Goes through the manager, which picks the controller by the enemy's type, instead of
        // calling the controller as the other tests do.
        catalogue->WeaponReadyBeforeAttack(*e);
        EXPECT_TRUE(e->GetProjectile(false).object().activeSelf());
        catalogue->WeaponAttackUsingAnimation(*e);
        EXPECT_EQ(e->cursor(), 1);
        EXPECT_NE(e->inFlight(), nullptr);
    }
    // A kind whose controller the enemy does not carry: nothing.
    archer.MyType.enemyType = Kind::EnemySpear;
    catalogue->WeaponReadyBeforeAttack(archer);
    catalogue->WeaponAttackUsingAnimation(archer);
    // Still 1 from the throw in the loop, and the next arrow was not brought out: neither call got
    // through.
    EXPECT_EQ(archer.cursor(), 1);
    EXPECT_FALSE(archer.GetProjectile(false).object().activeSelf());
    // The death reaches the kill rule through the manager: a fresh throw flies on.
    spear.EnemyDeath(false, false, false);
    // No frame has run since the throw, so the whole flight is left, which is more than half.
    EXPECT_TRUE(spear.inFlight()->object().activeSelf());
}

TEST_F(RangedEnemyFixture, AProjectileThatHitsThePlayerCostsExactlyOneHealthWithTheFlash) {
    // Set up before the throw so that the throw itself is counted.
    game::RunSummary& summary = Summary();
    RangedEnemyController& e = Held(Kind::EnemyArcher);
    const size_t vibrations = Vibrations().size();
    // Switched off first, so that finding it active later proves the hit turned it on.
    tint->SetActive(false);
    WeaponInfo& p = Throw(e);
    EXPECT_EQ(Count(summary, "enemyProjectiles", "EnemyArcher"), 1);
    ASSERT_TRUE(RunUntil([&] { return player->health() < 20; }, 3.0)) << "the arrow never hit";
    EXPECT_EQ(player->health(), 19);
    EXPECT_TRUE(tint->activeSelf()) << "the damage flash plays";
    ASSERT_EQ(Vibrations().size(), vibrations + 1);
    EXPECT_EQ(Vibrations().back(), 20);
    EXPECT_EQ(Count(summary, "hitsTaken"), 1);
    // It rests in the hit volume a moment and is put away, once.
    EXPECT_TRUE(p.object().activeSelf());
    RunFor(0.3);
    EXPECT_FALSE(p.object().activeSelf());
    // Another second in play shows that the resting arrow does not hit a second time.
    RunFor(1.0);
    EXPECT_EQ(player->health(), 19);
    EXPECT_EQ(Count(summary, "hitsTaken"), 1);
    EXPECT_EQ(game->gamestate, State::GamePlay);
}

TEST_F(RangedEnemyFixture, AtTheirPostsTheyThrowEveryCycleOfTheClipUntilTheTwentiethHitEndsThePlay) {
    game::RunSummary& summary = Summary();
    // Noted before play, because the game-over routine raises it by one.
    const int repeats = Keys().GetLevelRepeatRate();
    game->gamestate = State::GamePlay;
    // Each starts one unit from its post, so hardly any time goes into marching.
    RangedEnemyController& archer = SpawnRanged(Kind::EnemyArcher, {-6, 0, 31}, {-6, 0, 30});
    RangedEnemyController& spear = SpawnRanged(Kind::EnemySpear, {6, 0, 31}, {6, 0, 30});
    // Forgets the calls made while the scene was set up, so the publisher checks below see only
    // this play.
    recorder->Clear();

    // Every throw, by enemy, as the clips' events make them.
    std::map<RangedEnemyController*, std::vector<double>> throws;
    // An enemy not yet seen reads as 0, which is also where its cursor starts.
    std::map<RangedEnemyController*, int> cursors;
    const auto noteThrows = [&] {
        for (RangedEnemyController* e : {&archer, &spear}) {
            // A changed cursor means a throw. This also holds when it wraps from 9 to 0, as only a
            // difference is asked for.
            if (e->cursor() != cursors[e]) throws[e].push_back(engine.time().now);
            cursors[e] = e->cursor();
        }
    };
    ASSERT_TRUE(RunUntil(
        [&] {
            // Noted before the state is tested, so a throw in the very last frame still counts.
            noteThrows();
            return game->gamestate == State::GameOver;
        },
        40.0));
    // Twenty health at one per hit. Together the two throw about 0.8 times a second, so this takes
    // some 25 of the 40 seconds allowed.
    EXPECT_EQ(player->health(), 0);
    EXPECT_GE(Count(summary, "hitsTaken"), 20);
    // Compares the summary's count with the throws seen from outside, so a throw counted twice or
    // missed shows up.
    EXPECT_EQ(
        Count(summary, "enemyProjectiles", "EnemyArcher") + Count(summary, "enemyProjectiles", "EnemySpear"),
        static_cast<int64_t>(throws[&archer].size() + throws[&spear].size()));

    // One throw per cycle of the attack clip: 2.6 s for the bow, 2.4 s for the spear.
    for (auto [e, cycle] : {std::pair{&archer, 2.6}, std::pair{&spear, 2.4}}) {
        // Three throws give at least two gaps to compare.
        ASSERT_GE(throws[e].size(), 3u) << e->kind().name;
        for (size_t i = 1; i < throws[e].size(); ++i)
            EXPECT_NEAR(throws[e][i] - throws[e][i - 1], cycle, 1.5 * kFrame) << e->kind().name;
    }

    // The game-over routine ran once: its screen, the report, the attempt counted.
    EXPECT_TRUE(game::UIManager::instance->GameOverDailogue->activeSelf());
    EXPECT_EQ(Keys().GetLevelRepeatRate(), repeats + 1);
    // The whole list is compared, so a second report or one of another kind fails too.
    EXPECT_EQ(PublisherCalls(), (std::vector<std::string>{"LevelFail"}));
    // Other social events may have been recorded as well, so only those that begin with game_over
    // are counted.
    int socialGameOvers = 0;
    for (const auto& r : recorder->Of("social"))
        if (!r.args.empty() && r.args[0] == "game_over") ++socialGameOvers;
    EXPECT_EQ(socialGameOvers, 1);

    // The attack clips play on, but nothing more is thrown and the play stays over.
    const int64_t thrown = Count(summary, "enemyProjectiles", "EnemyArcher");
    // Six seconds span two cycles of either clip, so their throw events do come up and have to be
    // refused.
    RunFor(6.0);
    EXPECT_EQ(Count(summary, "enemyProjectiles", "EnemyArcher"), thrown);
    EXPECT_EQ(game->gamestate, State::GameOver);
    EXPECT_EQ(PublisherCalls().size(), 1u);
}

// The original has thrown before it is copied, so its cursor is 1 and a flight is remembered. The
// copy must take over neither these nor the projectiles.
TEST_F(RangedEnemyFixture, ACopyOfALiveRangedEnemyBuildsAPoolOfItsOwn) {
    RangedEnemyController& e = Held(Kind::EnemySpear);
    Throw(e);
    engine::Object& copyObject = engine.Instantiate(e.object());
    auto* copy = copyObject.GetComponent<RangedEnemyController>();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->pool().size(), 10u);
    // Sharing one would let two enemies pull the same projectile out of each other's hands.
    for (const auto& ref : copy->pool())
        EXPECT_EQ(std::count(e.pool().begin(), e.pool().end(), ref), 0)
            << "a projectile shared with the original";
    EXPECT_EQ(copy->cursor(), 0);
    EXPECT_EQ(copy->inFlight(), nullptr);
}

// Levels 2 and 3 as authored, played without weapons: their archers and spear throwers
// march to posts from which they reach the player.
class RangedLevelTest : public testing_support::GameplaySceneFixture,
                        public testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Levels, RangedLevelTest, testing::Values(2, 3),
                         [](const testing::TestParamInfo<int>& level) {
                             return "Level" + std::to_string(level.param);
                         });

TEST_P(RangedLevelTest, ItsArchersAndSpearThrowersReachTheirPostsAndHitThePlayer) {
    const int number = GetParam();
    OpenGameplay();
    // Both keys are stored before Retry, since the enemies looked at below must be those of this
    // level.
    store.SetInt("Level", number);
    store.SetInt("LevelsIndex", number);
    Retry();
    std::map<Kind, int> ranged;
    // The cast picks out both kinds. A kind that is missing reads as 0 below and fails the check.
    for (game::EnemyController* e : Enemies())
        if (dynamic_cast<RangedEnemyController*>(e)) ++ranged[e->MyType.enemyType];
    EXPECT_GE(ranged[Kind::EnemyArcher], 1);
    EXPECT_GE(ranged[Kind::EnemySpear], 1);

    Game().gamestate = State::GamePlay;  // play without the weapons' rotation
    game::PlayerController& player = game::PlayerManager::Current();
    // A cursor of 0 means no throw yet. It would return to 0 only with a tenth throw, nine cycles
    // or at least 21.6 s after the first, which is beyond the 20 seconds allowed.
    ASSERT_TRUE(RunUntil(
        [&] {
            for (game::EnemyController* e : Enemies())
                if (auto* r = dynamic_cast<RangedEnemyController*>(e); r && r->cursor() == 0) return false;
            return true;
        },
        20.0))
        << "a ranged enemy never threw";
    for (game::EnemyController* e : Enemies()) {
        if (!dynamic_cast<RangedEnemyController*>(e)) continue;
        // Having thrown, each must be standing at its post and still be alive.
        EXPECT_TRUE(e->dontmove) << e->object().name;
        EXPECT_FALSE(e->dead) << e->object().name;
    }
    // Gives projectiles still on their way time to land.
    RunFor(2.0);
    EXPECT_LT(player.health(), 20);
    EXPECT_EQ(engine.failureCount(), 0u);
}

}  // namespace
