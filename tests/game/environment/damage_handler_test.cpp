// Destructible pieces in the authored gameplay scene: weapon contacts and triggers, the delayed
// demolition with its sound, dust and extra-time coin, the water probe, and the authored levels.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/media/audio_source.h"
#include "engine/media/particle_effect.h"
#include "game/interface/sounds_manager.h"
#include "game/levels/custom_enemy_generator.h"
#include "game/weapons/grenade_detonate_trigger.h"
#include "game/weapons/grenade_info.h"
#include "game/weapons/grenade_manager.h"
#include "game/weapons/nuke_info.h"
#include "game/weapons/nuke_manager.h"
#include "tests/game/environment/structures_fixture.h"

namespace {

using structures_test::kSite;
using structures_test::PieceSpec;

// Shared by the tests below, which work on pieces built at a free site in the gameplay scene.
class DamageHandlerTest : public structures_test::StructuresStage {
  protected:
    game::SoundsManager& Sounds() { return Only<game::SoundsManager>(); }
    // A missing clip is never accepted, so a source that was given no sound fails the check.
    static bool OneOf(const std::vector<game::SoundsManager::Clip>& clips,
                      const std::shared_ptr<engine::AudioClip>& clip) {
        return clip && std::find(clips.begin(), clips.end(), clip) != clips.end();
    }
};

// ---- wake ----

TEST_F(DamageHandlerTest, WakeGivesEachPieceItsSoundDustAndAStandingBody) {
    engine::Object& building = Piece();
    engine::Object& ground = Piece({.position = kSite + glm::vec3(10, 2, 0), .ground = true});
    // The callback authors a body of mass 7 on the piece. The unusual mass shows later whether
    // wake replaced or changed it.
    engine::Object& authored = Piece({.position = kSite + glm::vec3(-10, 2, 0)}, [](engine::Object& o) {
        o.AddComponent<engine::RigidBody>().mass = 7.0f;
    });
    // A piece marked as a part has to come out without a body of its own.
    engine::Object& part = Piece({.position = kSite + glm::vec3(0, 2, 10)},
                                 [](engine::Object& o) { Handler(o).IsaPart = true; });
    engine::Object& levels = Only<game::LevelManager>().object();

    for (engine::Object* o : {&building, &ground, &authored, &part}) {
        SCOPED_TRACE(o->name);
        const game::DamageHandler& h = Handler(*o);
        EXPECT_EQ(h.fracture.Get(), o->GetComponent<engine::Fracture>());
        // The sound outlives the piece: it sits under the level manager.
        ASSERT_NE(h.audioSource(), nullptr);
        EXPECT_EQ(h.audioSource()->object().parent(), &levels);
        // Otherwise the break sound would play as soon as the level opens.
        EXPECT_FALSE(h.audioSource()->playOnWake);
    }
    // Dust for buildings only, a copy of the gameplay scene's template, waiting inactive.
    for (engine::Object* o : {&building, &authored, &part}) {
        const engine::ParticleEffect* dust = Handler(*o).breakParticle();
        ASSERT_NE(dust, nullptr) << o->name;
        // While it waits, the dust is a child of its piece; breaking the piece takes it out.
        EXPECT_EQ(dust->object().parent(), o);
        EXPECT_FALSE(dust->object().activeSelf());
    }
    EXPECT_EQ(Handler(ground).breakParticle(), nullptr);

    // A piece without a body stands on a kinematic one; an authored body is left as it is.
    const engine::RigidBody* added = Handler(building).body();
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->isKinematic);
    EXPECT_FALSE(added->useGravity);
    EXPECT_EQ(added->collisionDetection, engine::CollisionDetection::ContinuousSpeculative);
    const engine::RigidBody* own = Handler(authored).body();
    // The same object as the authored one, so no second body was added beside it.
    ASSERT_EQ(own, authored.GetComponent<engine::RigidBody>());
    EXPECT_FALSE(own->isKinematic);
    EXPECT_FLOAT_EQ(own->mass, 7.0f);
    EXPECT_EQ(Handler(part).body(), nullptr);
    EXPECT_EQ(part.GetComponent<engine::RigidBody>(), nullptr);
}

// ---- arrows ----

TEST_F(DamageHandlerTest, AnArrowOutsideExtraTimeSticksAtTheContactAndIsHiddenASecondLater) {
    engine::Object& building = Piece();
    // Lets the piece wake and settle before something touches it.
    RunFrames(2);
    game::ArrowInfo& arrow = ShootInto(building, 0.5f);
    const double stuckAt = engine.time().now;

    // The piece is 4 units wide, so the face the arrow meets lies 2 units before its centre.
    const float face = building.transform().position().x - 2.0f;
    EXPECT_NEAR(arrow.transform().position().x, face, 0.1f);
    EXPECT_NEAR(arrow.transform().position().y, building.transform().position().y + 0.5f, 0.1f);
    // With a kinematic body and its collider off, the arrow neither falls nor strikes again.
    EXPECT_TRUE(arrow.rig->isKinematic);
    EXPECT_FALSE(arrow.col_->enabled());
    ASSERT_EQ(Handler(building).stuckArrows().size(), 1u);
    EXPECT_EQ(Handler(building).stuckArrows()[0].Get(), &arrow);
    EXPECT_TRUE(OneOf(Sounds().HitWithArrowSounds, arrow.AS->clip));
    EXPECT_TRUE(arrow.AS->isPlaying());
    EXPECT_EQ(Handler(building).pendingDemolishes(), 0);

    // Counted from the moment it stuck: still visible at 0.95 s and gone at 1.05 s, which brackets
    // the second.
    RunFor(stuckAt + 0.95 - engine.time().now);
    EXPECT_TRUE(arrow.object().activeSelf());
    RunFor(0.1);
    EXPECT_FALSE(arrow.object().activeSelf());
    // The building stays: outside extra time arrows never break anything.
    RunFor(6.0);
    // Six seconds outlast the longest delay, 5 s, that an arrow's demolition has in extra time.
    EXPECT_TRUE(building.activeSelf());
    EXPECT_FALSE(Demolished(building));
    EXPECT_EQ(Level().EnemyCoinCount, 0);
}

TEST_F(DamageHandlerTest, InExtraTimeThreeArrowsStartThreeDemolishesAndTheFirstPaysTheOnlyCoin) {
    // Eight fragments, so the fragment count below can be tied to this piece breaking exactly
    // once.
    engine::Object& building = Piece({.fragments = 8});
    RunFrames(2);
    Level().ExtraTime = true;
    // Three heights within the piece's 2 units above and below its centre, so the arrows do not
    // land on one spot.
    for (float h : {-1.0f, 0.0f, 1.0f}) ShootInto(building, h);
    EXPECT_EQ(Handler(building).pendingDemolishes(), 3);
    // Each arrow's demolish waits up to 5 seconds; the extra tenth covers the frames around it.
    EXPECT_TRUE(RunUntil([&] { return Demolished(building); }, 5.1));
    EXPECT_EQ(Level().EnemyCoinCount, 1);
    // Long enough for the other two demolishes to run as well. They find the fracture gone and
    // neither break nor pay again.
    RunFor(5.0);
    EXPECT_EQ(Level().EnemyCoinCount, 1);
    EXPECT_EQ(Handler(building).pendingDemolishes(), 0);
    EXPECT_TRUE(Handler(building).demolishedByHandler());
    EXPECT_FALSE(Handler(building).FracturePresent());
    EXPECT_EQ(Counted("structuresDemolished"), 1);
    EXPECT_EQ(Counted("fragments"), 8);
    EXPECT_EQ(Counted("demolitionCoins"), 1);
}

// ---- what each weapon does to each kind of piece ----

struct WeaponCase {
    const char* name;
    // The tag on the trigger volume, which is how a piece tells the weapons apart.
    const char* tag;
    bool ground;
    // Set on the level before the blow; it decides whether a coin is paid and whether a sword can
    // break a ground piece.
    bool extraTime;
    double earliest;  // no demolition before this many seconds
    double latest;    // demolished by then; < 0: never
};

void PrintTo(const WeaponCase& c, std::ostream* os) {
    *os << c.name;
}

class WeaponsOnPieces : public DamageHandlerTest, public ::testing::WithParamInterface<WeaponCase> {};

// Puts a weapon's trigger volume on the piece and notes the time of the break. A case either has
// to break within its window or has to stay whole to the end.
TEST_P(WeaponsOnPieces, BreaksThePieceInItsTimeOrNever) {
    const WeaponCase& c = GetParam();
    engine::Object& piece = Piece({.ground = c.ground});
    RunFrames(2);
    Level().ExtraTime = c.extraTime;
    // Two units along x is the piece's face, so the volume overlaps the piece from the side.
    Volume(c.tag, piece.transform().position() + glm::vec3(2.0f, 0.0f, 0.0f));
    const double start = engine.time().now;
    // A case that must never break is watched for 6 seconds, past the longest delay of 5. The
    // others get their latest time and three frames more.
    const double end = c.latest < 0 ? 6.0 : c.latest + 0.05;
    // Stays negative as long as the piece stands, which the checks below read as never broken.
    double brokeAt = -1.0;
    RunUntil(
        [&] {
            if (brokeAt < 0 && Demolished(piece)) brokeAt = engine.time().now - start;
            return brokeAt >= 0;
        },
        end);
    if (c.latest < 0) {
        EXPECT_LT(brokeAt, 0.0) << "broken after " << brokeAt << " s";
        // The fracture is still in place and nothing is pending, so the piece is not about to
        // break later either.
        EXPECT_TRUE(Handler(piece).FracturePresent());
        EXPECT_EQ(Handler(piece).pendingDemolishes(), 0);
        return;
    }
    ASSERT_GE(brokeAt, 0.0) << "not broken within " << c.latest << " s";
    EXPECT_GE(brokeAt, c.earliest);
    // Each kind breaks with its own sound; only buildings raise dust.
    const game::DamageHandler& h = Handler(piece);
    const auto& sounds = c.ground ? Sounds().GroundBreakSounds : Sounds().BuildingBreakSounds;
    EXPECT_TRUE(OneOf(sounds, h.audioSource()->clip));
    EXPECT_TRUE(h.audioSource()->isPlaying());
    if (!c.ground) {
        const engine::ParticleEffect* dust = h.breakParticle();
        ASSERT_NE(dust, nullptr);
        // Taken out of the piece, which is switched off when it breaks and would switch off its
        // dust as well.
        EXPECT_EQ(dust->object().parent(), nullptr);
        EXPECT_TRUE(dust->object().activeInHierarchy());
        EXPECT_TRUE(dust->IsAlive());
        EXPECT_NEAR(glm::length(dust->transform().position() - piece.transform().position()), 0.0f, 1e-4f);
    }
    // One coin in extra time and none outside it, whichever weapon broke the piece.
    EXPECT_EQ(Level().EnemyCoinCount, c.extraTime ? 1 : 0);
}

// The sword shows the difference between the kinds: it breaks a building at once, leaves a ground
// piece alone, and in extra time breaks that piece after 1 to 5 seconds. A latest time of -1
// stands for never.
INSTANTIATE_TEST_SUITE_P(
    Pieces, WeaponsOnPieces,
    ::testing::Values(WeaponCase{"SwordBreaksABuilding", "Sword", false, false, 0.0, 0.1},
                      WeaponCase{"NukeBreaksABuilding", "Nuke", false, false, 0.0, 0.1},
                      WeaponCase{"SwordLeavesAGroundPiece", "Sword", true, false, 0.0, -1.0},
                      WeaponCase{"NukeBreaksAGroundPiece", "Nuke", true, false, 0.0, 0.5},
                      WeaponCase{"SwordBreaksAGroundPieceInExtraTime", "Sword", true, true, 1.0, 5.0},
                      WeaponCase{"NukeInExtraTimePaysACoin", "Nuke", false, true, 0.0, 0.1},
                      WeaponCase{"OtherTriggersDoNothing", "Grenade", false, true, 0.0, -1.0}),
    [](const ::testing::TestParamInfo<WeaponCase>& p) { return std::string(p.param.name); });

TEST_F(DamageHandlerTest, ANukeBlastOnAGroundPieceHidesItsStuckArrowsAtOnce) {
    engine::Object& ground = Piece({.ground = true});
    RunFrames(2);
    game::ArrowInfo& first = ShootInto(ground, -1.0f);
    game::ArrowInfo& second = ShootInto(ground, 1.0f);
    ASSERT_EQ(Handler(ground).stuckArrows().size(), 2u);
    // Far less than the second after which stuck arrows hide by themselves, so only the blast can
    // be what hides them.
    RunFor(0.1);
    Volume("Nuke", ground.transform().position());
    RunFrames(3);  // the blast touches the piece at the next step; the arrows go a frame later
    EXPECT_FALSE(first.object().activeSelf());
    EXPECT_FALSE(second.object().activeSelf());
    EXPECT_TRUE(Handler(ground).stuckArrows().empty());
    // The arrows go first; the ground piece itself follows within half a second.
    EXPECT_TRUE(RunUntil([&] { return Demolished(ground); }, 0.5));
}

TEST_F(DamageHandlerTest, APieceWithoutAFractureStopsArrowsAndIgnoresBlasts) {
    engine::Object& piece = Piece({.fracture = false});
    RunFrames(2);
    Level().ExtraTime = true;
    Volume("Sword", piece.transform().position());
    RunFrames(3);
    // Without a fracture the sword does not even start a demolish, although it is extra time.
    EXPECT_EQ(Handler(piece).pendingDemolishes(), 0);
    game::ArrowInfo& arrow = ShootInto(piece);
    EXPECT_EQ(Handler(piece).stuckArrows().size(), 1u);
    EXPECT_TRUE(arrow.rig->isKinematic);
    // The extra-time demolition it starts finds nothing to break.
    EXPECT_EQ(Handler(piece).pendingDemolishes(), 1);
    // Just past the longest delay of 5 s, so the pending demolish has run by now.
    RunFor(5.1);
    EXPECT_EQ(Handler(piece).pendingDemolishes(), 0);
    EXPECT_TRUE(piece.activeSelf());
    // No break, so no coin, even in extra time.
    EXPECT_EQ(Level().EnemyCoinCount, 0);
    EXPECT_FALSE(Handler(piece).waterCheckEnded());
}

TEST_F(DamageHandlerTest, AFallingNukeGoesOffWhereItTouchesAPieceAndItsBlastBreaksWhatItReaches) {
    engine::Object& building = Piece();
    engine::Object& ground = Piece({.position = kSite + glm::vec3(12, 2, 0), .ground = true});
    RunFrames(2);
    // The scene's own nuke, moved down by hand onto the building's roof as a drop moves it.
    game::NukeInfo& nuke = *game::NukeManager::instance->GetNuke();
    // Reset first, so nothing from an earlier use of this nuke carries over.
    nuke.ResetMe();
    nuke.object().SetActive(true);
    // Its nose is 14 units ahead of its centre: start it 2 units above the roof.
    nuke.transform().SetPosition(building.transform().position() + glm::vec3(0, 18, 0));
    nuke.transform().SetEulerAngles({90, 0, 0});
    ASSERT_TRUE(RunUntil(
        [&] {
            // At a quarter of a unit per frame the 2 units to the roof take about 8 frames, well
            // within the second allowed.
            nuke.transform().Translate({0, -0.25f, 0});
            return nuke.exploded();
        },
        1.0));
    const float roof = building.transform().position().y + 2.0f;
    const engine::Object& blast = nuke.BlastParticles.front()->object();
    // A blast at the nuke's centre would be some 14 units higher and fail this.
    EXPECT_NEAR(blast.transform().position().y, roof, 0.3f) << "the blast goes off at the contact";
    EXPECT_TRUE(RunUntil([&] { return Demolished(building); }, 0.15));
    // The ground piece stands 12 units aside, so only the blast can have reached it; it may take
    // longer to break than the building.
    EXPECT_TRUE(RunUntil([&] { return Demolished(ground); }, 0.5));
}

// ---- the grenade's demolition ----

TEST_F(DamageHandlerTest, AGrenadeBlastDemolishesAQuarterSecondLaterWithNoSoundNoDustAndNoCoin) {
    engine::Object& building = Piece();
    engine::Object& ground = Piece({.position = kSite + glm::vec3(0, 2, 10), .ground = true});
    RunFrames(2);
    // Extra time is on so that the missing coin at the end means something: a weapon's break would
    // pay one now.
    Level().ExtraTime = true;
    // The scene's own grenades, lit where they rest, each a unit off a piece's face: the grown
    // blast volume (radius 3.125) reaches into the piece.
    game::GrenadeManager& grenades = *game::GrenadeManager::instance;
    std::vector<game::GrenadeInfo*> lit;
    for (const engine::Object* piece : {&building, &ground}) {
        game::GrenadeInfo& g = *grenades.GetGrenade();
        g.object().SetActive(true);
        g.ResetMe();
        // Three units from the centre is one unit off the face, so a radius of 3.125 reaches 2.125
        // units into the piece.
        g.transform().SetPosition(piece->transform().position() + glm::vec3(3.0f, 0.0f, 0.0f));
        grenades.GrenadeDetonate(g, 0.0f);
        lit.push_back(&g);
    }
    // The detonate trigger has no size until the grenade goes off, so a scale above zero marks the
    // moment of the blast.
    const auto grown = [&] {
        return lit[0]->ExplosionGrenadeDetonateTrigger->transform().localScale.x > 0.0f;
    };
    ASSERT_TRUE(RunUntil(grown, 2.0));
    const double grownAt = engine.time().now;
    ASSERT_TRUE(RunUntil([&] { return Demolished(building) && Demolished(ground); }, 0.5));
    // Measured from the growth of the volume, not from the lighting of the grenade. The small
    // allowance is for rounding in the clock.
    EXPECT_GE(engine.time().now - grownAt, 0.25 - 1e-6);
    RunFor(1.0);

    for (engine::Object* piece : {&building, &ground}) {
        SCOPED_TRACE(piece->name);
        const game::DamageHandler& h = Handler(*piece);
        EXPECT_FALSE(piece->activeSelf());
        // A source without a clip shows that a break sound was never chosen, not merely that it
        // has ended.
        EXPECT_EQ(h.audioSource()->clip, nullptr);
        EXPECT_FALSE(h.audioSource()->isPlaying());
        // The handler itself has not demolished anything: its flags stay as they were.
        EXPECT_FALSE(h.demolishedByHandler());
        EXPECT_TRUE(h.FracturePresent());
        EXPECT_FALSE(h.waterCheckEnded());
        // Released as the handler releases a piece it breaks.
        EXPECT_FALSE(h.body()->isKinematic);
        EXPECT_TRUE(h.body()->useGravity);
    }
    const engine::ParticleEffect* dust = Handler(building).breakParticle();
    ASSERT_NE(dust, nullptr);
    // The dust was never released and stays hidden with its building.
    EXPECT_EQ(dust->object().parent(), &building);
    EXPECT_FALSE(dust->object().activeInHierarchy());
    EXPECT_EQ(Level().EnemyCoinCount, 0);
    EXPECT_EQ(Counted("structuresDemolished"), 2);
    // The summary counts both breaks and the 12 fragments of the two pieces together, even though
    // the handlers' own flags did not change.
    EXPECT_EQ(Counted("fragments"), 12);
    EXPECT_EQ(Counted("demolitionCoins"), 0);
}

// ---- the water probe ----

struct ProbeCase {
    const char* name;
    bool ground;
    // A building with this set must stay up even with open water below it.
    bool ignoreGravity;
    // An Indicator slab must not hold the piece up, while one on the Default layer must.
    const char* between;  // the layer of a slab between the piece and the water, or nullptr
    bool drops;
};

void PrintTo(const ProbeCase& c, std::ostream* os) {
    *os << c.name;
}

class WaterProbe : public DamageHandlerTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(WaterProbe, APieceDropsOnlyWhenItsRayFirstMeetsTheWater) {
    const ProbeCase& c = GetParam();
    // Water from y = -3 to -1 under the piece (which stands from 0 to 4).
    engine::Object& water = engine.CreateObject("Water");
    water.tag = "Water";
    water.transform().SetPosition(kSite + glm::vec3(0, -2, 0));
    auto& surface = water.AddComponent<engine::BoxCollider>();
    surface.size = {10, 2, 10};
    // As a trigger the water does not carry the piece, so the probe's ray has to take triggers
    // into account.
    surface.isTrigger = true;
    if (c.between) {
        engine::Object& slab = engine.CreateObject("Slab");
        slab.layer = engine.layers().NameToLayer(c.between);
        // An unknown layer name gives a negative number; stopping here keeps a misspelt layer from
        // passing as a probe result.
        ASSERT_GE(slab.layer, 0);
        // The slab fills y = -0.75 to -0.25, between the piece's underside at 0 and the water's
        // surface at -1.
        slab.transform().SetPosition(kSite + glm::vec3(0, -0.5f, 0));
        slab.AddComponent<engine::BoxCollider>().size = {6, 0.5f, 6};
    }
    // Created last, so water and slab are already in place when the piece wakes and starts
    // probing.
    engine::Object& piece = Piece({.ground = c.ground, .ignoreGravity = c.ignoreGravity});
    const float y = piece.transform().position().y;
    RunFor(0.5);
    const engine::RigidBody& body = *Handler(piece).body();
    if (c.drops) {
        EXPECT_FALSE(body.isKinematic);
        EXPECT_TRUE(body.useGravity);
        // A tenth of a unit is less than the 0.25 gap above the slab, so the drop shows before the
        // slab could stop it.
        EXPECT_LT(piece.transform().position().y, y - 0.1f);
    } else {
        EXPECT_TRUE(body.isKinematic);
        EXPECT_NEAR(piece.transform().position().y, y, 1e-5f);
    }
}

// The first case is the plain drop; each of the others changes one thing about it.
INSTANTIATE_TEST_SUITE_P(
    Pieces, WaterProbe,
    ::testing::Values(ProbeCase{"OverWaterDrops", false, false, nullptr, true},
                      ProbeCase{"AnotherColliderFirstStays", false, false, "Default", false},
                      ProbeCase{"IndicatorsAreLookedThrough", false, false, "Indicator", true},
                      ProbeCase{"IggnoreGravityStays", false, true, nullptr, false},
                      ProbeCase{"AGroundPieceStays", true, false, nullptr, false}),
    [](const ::testing::TestParamInfo<ProbeCase>& p) { return std::string(p.param.name); });

// The probe has to go on after a first answer of no: the deck hides the water at first, and the
// house may fall only when the deck is gone.
TEST_F(DamageHandlerTest, ABuildingOnAGroundPieceOverWaterDropsOnceTheGroundBreaks) {
    engine::Object& water = engine.CreateObject("Water");
    water.tag = "Water";
    // The water lies from y = -4 to -2, the deck from -1 to 0, and the house stands on it from 0
    // upwards.
    water.transform().SetPosition(kSite + glm::vec3(0, -3, 0));
    auto& surface = water.AddComponent<engine::BoxCollider>();
    surface.size = {20, 2, 20};
    surface.isTrigger = true;
    engine::Object& deck = Piece(
        {.position = kSite + glm::vec3(0, -0.5f, 0), .size = {10, 1, 10}, .ground = true, .fragments = 4});
    engine::Object& house = Piece({.position = kSite + glm::vec3(0, 2, 0)});
    RunFor(0.5);
    // Half a second of probing has met the deck first, so the house still stands.
    ASSERT_TRUE(Handler(house).body()->isKinematic);
    // A nuke blast that touches the deck only.
    Volume("Nuke", deck.transform().position() + glm::vec3(4.5f, 0, 0), glm::vec3(1.0f, 0.5f, 1.0f));
    ASSERT_TRUE(RunUntil([&] { return Demolished(deck); }, 0.6));
    EXPECT_TRUE(house.activeSelf());
    // Its ray now reaches the water and the body is released. The house itself was not hit, so its
    // fracture is still there.
    EXPECT_TRUE(RunUntil([&] { return !Handler(house).body()->isKinematic; }, 3.0));
    EXPECT_TRUE(Handler(house).FracturePresent());
}

// ---- a generator's base ----

struct BaseCase {
    // Counted from 0, while the test names count from 1: index 1 is Level2.
    int level;  // index in the level list
    const char* base;
    const char* generator;
};

void PrintTo(const BaseCase& c, std::ostream* os) {
    *os << c.base;
}

class GeneratorBase : public DamageHandlerTest, public ::testing::WithParamInterface<BaseCase> {
  protected:
    // Set in the constructor, because the fixture's SetUp runs after it and needs to know the
    // level by then.
    GeneratorBase() { levelChoice = GetParam().level; }
};

// Striking a generator's base ends the enemies still to come, and the level credits them as kills
// so that its target can still be met.
TEST_P(GeneratorBase, ASwordOnTheBaseStopsItsGeneratorAtOnceAndTheBaseBreaksJustAfter) {
    const BaseCase& c = GetParam();
    engine::Object* baseObject = Level().object().FindChild(c.base);
    engine::Object* generatorObject = Level().object().FindChild(c.generator);
    ASSERT_NE(baseObject, nullptr);
    ASSERT_NE(generatorObject, nullptr);
    game::DamageHandler& base = Handler(*baseObject);
    game::CustomEnemyGenerator& generator = *generatorObject->GetComponent<game::CustomEnemyGenerator>();
    ASSERT_TRUE(base.EnemyGenerator);
    // The authored link must lead to the generator named in the case, or the checks below would
    // watch the wrong one.
    ASSERT_EQ(base.CEG.Get(), &generator);
    RunFrames(2);
    // With no enemies planned, the credit checked below would be zero and prove nothing.
    ASSERT_GT(generator.myTotalEnemiesCount(), 0);
    ASSERT_FALSE(generator.stopped());
    // Enemies already sent are left out: of 10 planned with 3 sent, 7 would be credited.
    const int unsent = generator.myTotalEnemiesCount() - generator.totalEnemiesSent();
    const int kills = Level().getcurrentkillcount();

    Volume("Sword", baseObject->transform().position(), glm::vec3(2.0f));
    ASSERT_TRUE(RunUntil([&] { return generator.stopped(); }, 0.1));
    // Told before the piece breaks: its delayed demolish has not run yet.
    EXPECT_FALSE(Demolished(*baseObject));
    // The credit arrives together with the stop, while the base still stands.
    EXPECT_EQ(Level().getcurrentkillcount(), kills + unsent);
    EXPECT_TRUE(RunUntil([&] { return Demolished(*baseObject); }, 0.15));
    // A second blow on the broken base credits nothing more.
    Volume("Nuke", baseObject->transform().position(), glm::vec3(2.0f));
    // Longer than the half second a nuke may take to break a ground piece, so a late second credit
    // would be seen.
    RunFor(0.6);
    EXPECT_EQ(Level().getcurrentkillcount(), kills + unsent);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, GeneratorBase,
    ::testing::Values(BaseCase{1, "Scenery/NorthGatehouse/Walls", "Generators/NorthGate"},
                      BaseCase{2, "Scenery/TowerL", "Generators/WestRoad"}),
    [](const ::testing::TestParamInfo<BaseCase>& p) { return "Level" + std::to_string(p.param.level + 1); });

// ---- the authored game ----

TEST_F(DamageHandlerTest, EveryLevelHasBreakableBuildingsAndNoSolidOnTheFragmentsLayer) {
    const int fragmentsLayer = engine.layers().NameToLayer("Ground");
    // A negative number means the layer does not exist, and the collision table must not be asked
    // about it.
    ASSERT_GE(fragmentsLayer, 0);
    // Fragments share this layer and pass through one another, so a burst of them does not jam.
    ASSERT_FALSE(engine.layers().LayersCollide(fragmentsLayer, fragmentsLayer));
    const auto& levels = Only<game::LevelManager>().Levels;
    ASSERT_FALSE(levels.empty());
    // Goes through the whole level list, not only the level being played.
    for (const engine::Ref<game::LevelInfo>& level : levels) {
        const engine::Object& root = level->object();
        SCOPED_TRACE(root.name);
        int buildings = 0;
        for (const game::DamageHandler* h : root.GetComponentsInChildren<game::DamageHandler>())
            if (!h->Ground && h->object().GetComponent<engine::Fracture>()) ++buildings;
        // Only pieces that are not ground and carry a fracture were counted, as these are the ones
        // a weapon can break as buildings.
        EXPECT_GE(buildings, 2);
        // Fragments would fall through anything solid on their own layer.
        for (const engine::Collider* c : root.GetComponentsInChildren<engine::Collider>())
            EXPECT_TRUE(c->isTrigger || c->object().layer != fragmentsLayer) << c->object().name;
    }
    // The template from which buildings get their dust; without its particle effect the copies
    // could not play.
    const engine::Object* dust = Game().BreakParticlePrefab.Get();
    ASSERT_NE(dust, nullptr);
    EXPECT_NE(dust->GetComponent<engine::ParticleEffect>(), nullptr);
}

}  // namespace
