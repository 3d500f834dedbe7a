/*
 * Follows grenades from the throw through the fuse and the burst back into the pool. A stream
 * throws one every 0.35 s; each is lit 0.35 s after its throw, waits 0.3 s and then a random fuse
 * of 0.4 to 1 s. At the burst its blast volume grows from zero, which is the sign the tests watch
 * for; the push and the sound follow a moment later, and after 0.5 s the volume shrinks and the
 * grenade is deactivated. GrenadeStage works on a small built stage, while the two authored
 * fixtures repeat the key behaviour in the real scene and across a retry.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/capsule_mover.h"
#include "game/analytics/run_summary.h"
#include "game/enemies/enemy_controller.h"
#include "game/flow/dont_destroy_on_load_manager.h"
#include "game/flow/player_manager.h"
#include "game/weapons/grenade_demolishable.h"
#include "tests/game/enemies/enemy_fixture.h"
#include "tests/game/weapons/weapons_fixture.h"

namespace weapons_test {
namespace {

using game::GrenadeInfo;
using game::GrenadeManager;
using game::Weapon;
using Kind = game::EnemyType::Type;

// Frames and physics steps do not line up: six frames of 1/60 s hold five steps of 0.02 s, so some
// frames run no step. Time limits below therefore allow for both.
constexpr double kFrame = 1.0 / 60.0;
constexpr double kStep = 0.02;  // one fixed physics step

// A destructible piece as the blast sees one: breakable while its fracture is there.
class FakeStructure : public engine::Component, public game::GrenadeDemolishable {
  public:
    // A test clears this to stand for a piece that broke by other means while its demolition was
    // pending.
    bool fracture = true;
    // A count, not a flag, so that a second demolition would show.
    int demolished = 0;
    double demolishedAt = -1.0;
    bool FracturePresent() const override { return fracture; }
    void Demolish_() override {
        ++demolished;
        demolishedAt = engine().time().now;
    }
};

class GrenadeStage : public WeaponsStage {
  protected:
    void SetUp() override {
        WeaponsStage::SetUp();
        BuildManagers();
        sounds = game::SoundsManager::instance;
        sounds->GrenadeSound = std::make_shared<engine::AudioClip>(22050, std::vector<float>(22050, 0.1f));
        // Registered before a grenade is thrown, so that Launches can read the throws back from
        // it.
        summary = &engine.services().Set(std::make_shared<game::RunSummary>());
    }

    // A pooled grenade resting at `at`, lit with no wait before its fuse.
    GrenadeInfo& LitAt(glm::vec3 at) {
        // A grenade that is inactive when its wait ends does not burst, so it is activated before
        // it is lit. It is given no velocity, so the burst can be expected at `at`.
        GrenadeInfo& g = *grenades->GetGrenade();
        g.object().SetActive(true);
        g.ResetMe();
        g.transform().SetPosition(at);
        grenades->GrenadeDetonate(g, 0.0f);
        return g;
    }
    static float BlastScale(const GrenadeInfo& g) {
        return g.ExplosionGrenadeDetonateTrigger->transform().localScale.x;
    }
    // Runs frames until the grenade bursts (its blast volume grows); false after `limit` seconds.
    bool RunUntilBurst(const GrenadeInfo& g, double limit = 2.0) {
        // Looks after each frame, so on success the engine's time is that of the burst, to within
        // a frame. The default of 2 s is ample for LitAt, where only the fuse of at most 1 s
        // remains.
        const double until = engine.time().now + limit;
        while (engine.time().now < until) {
            engine.RunFrame();
            if (BlastScale(g) > 0.0f) return true;
        }
        return false;
    }
    // A loose body of its own, gravity off so that only a push moves it.
    engine::RigidBody& LooseBody(const char* name, glm::vec3 at, float mass) {
        engine::Object& o = engine.CreateObject(name);
        o.transform().SetPosition(at);
        o.AddComponent<engine::SphereCollider>().radius = 0.2f;
        auto& body = o.AddComponent<engine::RigidBody>();
        body.mass = mass;
        body.useGravity = false;
        return body;
    }
    int64_t Launches(const char* weapon) const {
        const nlohmann::json j = summary->ToJson(engine.time().now);
        const nlohmann::json& launches = j["totals"]["launches"];
        // The JSON is const, and operator[] on a const object must not be asked for a key that is
        // absent. A weapon without launches has no entry and counts as 0.
        return launches.contains(weapon) ? launches[weapon].get<int64_t>() : 0;
    }

    game::SoundsManager* sounds = nullptr;
    game::RunSummary* summary = nullptr;
};

TEST_F(GrenadeStage, AStreamStoppedAfterTwoSecondsThrowsSixAndAllButTheLastBurst) {
    struct Thrown {
        GrenadeInfo* grenade;
        double at;
        // Negative while no burst has been seen.
        double burst = -1.0;
    };
    std::vector<Thrown> thrown;
    swm->CurrentWeapons.Weapons = {Weapon::Grenade};
    // Started through the weapon switch rather than GrenadeLaunch, so the turn of the rotation and
    // the launch count are exercised as well.
    swm->SwitchWeapon(0);
    const double start = engine.time().now;
    int cursor = grenades->nextGrenadeIndex();
    const auto observe = [&] {
        engine.RunFrame();
        const double now = engine.time().now - start;
        // Throws are 21 frames apart, so the cursor moves by one slot at most in a frame, and the
        // slot it pointed at before is the grenade just thrown.
        if (grenades->nextGrenadeIndex() != cursor) {
            thrown.push_back({grenades->Grenades[static_cast<size_t>(cursor)].Get(), now});
            cursor = grenades->nextGrenadeIndex();
        }
        // Only the first frame with a grown volume is kept. The volume shrinks again after half a
        // second, so looking once at the end would miss the burst.
        for (Thrown& t : thrown)
            if (t.burst < 0.0 && BlastScale(*t.grenade) > 0.0f) t.burst = now;
    };
    while (engine.time().now - start < 2.0 - 1e-9) observe();
    swm->StopWeapons();
    // The weapons are off: grenades already lit still burst.
    while (engine.time().now - start < 5.0) observe();

    // The first throw comes at about 0.03 s and the rest 0.35 s apart, so the sixth falls at 1.78
    // s and a seventh would come at 2.13 s, after the stop at 2 s.
    ASSERT_EQ(thrown.size(), 6u);
    EXPECT_EQ(Launches("Grenade"), 6);
    for (size_t i = 0; i < thrown.size(); ++i) {
        SCOPED_TRACE("grenade " + std::to_string(i));
        const Thrown& t = thrown[i];
        EXPECT_NEAR(t.at - thrown[0].at, 0.35 * static_cast<double>(i), 1e-6);
        if (i < 5) {
            // Lit 0.35 s after its throw, then 0.3 s and a fuse of 0.4 to 1 s; each wait may end a
            // frame late.
            ASSERT_GT(t.burst, 0.0);
            // The earliest burst is 0.35 + 0.3 + 0.4 = 1.05 s after the throw. The latest is 0.35
            // + 0.3 + 1.0 = 1.65 s, plus one frame for each of the three waits, about 1.70 s.
            EXPECT_GE(t.burst - t.at, 1.05 - 1e-6);
            EXPECT_LE(t.burst - t.at, 1.65 + 3.0 * kFrame + 1e-6);
            EXPECT_FALSE(t.grenade->object().activeSelf()) << "deactivated after its burst";
            EXPECT_EQ(BlastScale(*t.grenade), 0.0f);
        } else {
            // Thrown at 1.78 s, it would have been lit at 2.13 s. The stop comes first and ends
            // that wait, so the grenade flies on without a fuse.
            EXPECT_LT(t.burst, 0.0) << "thrown less than 0.35 s before the stop";
            EXPECT_FALSE(t.grenade->DetonateCor.running());
            EXPECT_TRUE(t.grenade->object().activeSelf());
            EXPECT_TRUE(t.grenade->Mesh_->enabled());
            EXPECT_TRUE(t.grenade->Allow) << "still flying";
        }
    }
    EXPECT_NEAR(thrown[0].at, 2.0 * kFrame, 1e-6) << "the turn and the stream each wait one frame";
}

TEST_F(GrenadeStage, ThrowsLeaveTheLaunchPointAtGrenadeRangeTheFirstAlongTheAim) {
    grenades->GrenadeLaunch(player);
    const glm::vec3 aim = launch->transform().eulerAngles();
    // Shortest distance between two angles, across the seam at 360 too: 3 against 358 gives 185 -
    // 180 = 5.
    const auto angleOff = [](float a, float b) {
        return std::abs(std::fmod(a - b + 540.0f, 360.0f) - 180.0f);
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("grenade " + std::to_string(i));
        const int cursor = grenades->nextGrenadeIndex();
        while (grenades->nextGrenadeIndex() == cursor) engine.RunFrame();
        // Looked at in the very frame of its throw, so it is still at the launch point and has its
        // full starting velocity.
        GrenadeInfo& g = *grenades->Grenades[static_cast<size_t>(cursor)];
        const engine::Transform& t = g.transform();
        EXPECT_EQ(g.object().parent(), pooled);
        EXPECT_NEAR(glm::distance(t.position(), launch->transform().position()), 0.0f, 1e-4f);
        const glm::vec3 e = t.eulerAngles();
        if (i == 0)
            EXPECT_TRUE(AlongTheAim(t));
        else
            EXPECT_LE(angleOff(e.y, aim.y), 5.0f + 1e-3f);
        EXPECT_LT(angleOff(e.x, aim.x), 1e-3f) << "pitch kept";
        EXPECT_TRUE(g.Allow);
        EXPECT_FALSE(g.rig->isKinematic);
        EXPECT_TRUE(g.rig->useGravity);
        EXPECT_NEAR(glm::length(g.rig->velocity() - t.forward() * grenades->GrenadeRange), 0.0f, 1e-3f);
    }
    // Each throw must also sign the grenade up for the batched updates.
    EXPECT_EQ(updates->projectileCount(), 4u);
}

TEST_F(GrenadeStage, ABurstHidesTheGrenadeAndLeavesItsEffectAndSoundWhereItBurst) {
    const glm::vec3 at{3, 20, 30};
    GrenadeInfo& g = LitAt(at);
    // Lit twice: the second replaces the first, so it bursts once.
    grenades->GrenadeDetonate(g, 0.0f);
    ASSERT_TRUE(RunUntilBurst(g));
    const double burst = engine.time().now;
    engine::ParticleEffect& effect = *g.BlastParticles.front();
    engine::Object& root = effect.object();

    EXPECT_FALSE(g.Allow);
    EXPECT_TRUE(g.rig->isKinematic);
    EXPECT_FALSE(g.Mesh_->enabled());
    EXPECT_FALSE(g.col_->enabled());
    for (auto& mesh : g.meshes) EXPECT_FALSE(mesh->object().activeSelf());
    EXPECT_FLOAT_EQ(BlastScale(g), GrenadeManager::kBlastScale);
    // Once the grenade is deactivated, an effect still under it would vanish with it, so it has to
    // be detached at the burst.
    EXPECT_EQ(root.parent(), nullptr) << "detached, so the burst stays where it happened";
    EXPECT_TRUE(root.activeInHierarchy());
    EXPECT_NEAR(glm::distance(root.transform().position(), at), 0.0f, 1e-4f);
    EXPECT_TRUE(effect.isPlaying());
    for (auto& e : g.BlastParticles) EXPECT_TRUE(e->emissionEnabled);
    EXPECT_FALSE(g.BlastAS->isPlaying()) << "the sound comes with the push";

    RunFor(GrenadeManager::kBlastPushDelay);
    EXPECT_TRUE(g.BlastAS->isPlaying());
    EXPECT_EQ(g.BlastAS->clip, sounds->GrenadeSound);
    EXPECT_FLOAT_EQ(g.BlastAS->volume, 0.5f);

    // Starts at 1 for the burst already seen. The loop adds one whenever the volume rises from
    // exactly zero, so a first detonation that had survived the second call would make it 2. The 3
    // s watched are longer than any fuse.
    int bursts = 1;
    float scale = BlastScale(g);
    double hidden = -1.0;
    while (engine.time().now - burst < 3.0) {
        engine.RunFrame();
        if (scale == 0.0f && BlastScale(g) > 0.0f) ++bursts;
        scale = BlastScale(g);
        if (hidden < 0.0 && !g.object().activeSelf()) {
            hidden = engine.time().now - burst;
            // The volume has to be back at zero by the time the grenade is put away, or its next
            // use would start with a grown blast.
            EXPECT_EQ(BlastScale(g), 0.0f);
            EXPECT_TRUE(root.activeInHierarchy()) << "the effect plays on where the grenade was";
            EXPECT_NEAR(glm::distance(root.transform().position(), at), 0.0f, 1e-4f);
        }
    }
    EXPECT_NEAR(hidden, 0.5, 2.0 * kFrame) << "the volume stays grown for 0.5 s";
    EXPECT_EQ(bursts, 1);
}

TEST_F(GrenadeStage, ABurstPushesEachLooseBodyInReachStraightUpOnce) {
    const glm::vec3 at{0, 20, 30};
    struct Case {
        const char* name;
        glm::vec3 offset;
        float mass;
        bool kinematic;
        const char* tag;
        bool secondCollider;
        float upwards;  // velocity gained
    };
    // The push is one fixed impulse, so the gain depends on the mass: 300 / 2 = 150 and 300 / 4 =
    // 75. A push per collider instead of per body would give the second row 150, and the grenade
    // row would gain 750 if its tag did not spare it.
    const Case cases[] = {
        {"loose", {1.2f, 0, 0}, 2.0f, false, "Untagged", false, 150.0f},
        {"two colliders", {0, 0, 1.2f}, 4.0f, false, "Untagged", true, 75.0f},
        {"kinematic", {-1.2f, 0, 0}, 2.0f, true, "Untagged", false, 0.0f},
        {"another grenade", {0, 0, -1.2f}, 0.4f, false, "Grenade", false, 0.0f},
        {"out of reach", {0, 0, 2.5f}, 2.0f, false, "Untagged", false, 0.0f},
    };
    std::vector<engine::RigidBody*> bodies;
    for (const Case& c : cases) {
        engine::RigidBody& body = LooseBody(c.name, at + c.offset, c.mass);
        body.isKinematic = c.kinematic;
        body.object().tag = c.tag;
        if (c.secondCollider) {
            // The part has a collider but no rigid body, so it counts towards its parent's body
            // and the blast meets that body twice.
            engine::Object& part = engine.CreateObject("Part", &body.object());
            part.transform().localPosition = {0, 0.3f, 0};
            part.AddComponent<engine::BoxCollider>().size = glm::vec3(0.2f);
        }
        bodies.push_back(&body);
    }
    GrenadeInfo& g = LitAt(at);
    ASSERT_TRUE(RunUntilBurst(g));
    // The two extra steps give the push time to show in the velocities.
    RunFor(GrenadeManager::kBlastPushDelay + 2.0 * kStep);
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const glm::vec3 v = bodies[i]->velocity();
        // One percent of the expected gain plus a small fixed amount: 150 may be off by about 1.5,
        // while a body that should not move may gain no more than 0.001.
        EXPECT_NEAR(v.y, cases[i].upwards, 0.01f * cases[i].upwards + 1e-3f);
        // The bodies stand on different sides of the grenade, so a push directed away from the
        // centre would show up here as sideways speed.
        EXPECT_NEAR(glm::length(glm::vec2(v.x, v.z)), 0.0f, 1e-3f);
    }
}

TEST_F(GrenadeStage, TheBlastVolumeKillsLiveEnemiesAtOnceAndBreaksStructuresAQuarterSecondLater) {
    const glm::vec3 at{0, 20, 30};
    const auto enemyAt = [&](const char* name, const char* tag, glm::vec3 offset) -> game::EnemyController& {
        engine::Object& o = engine.CreateObject(name);
        o.tag = tag;
        o.transform().SetPosition(at + offset);
        auto& mover = o.AddComponent<engine::CapsuleMover>();
        mover.radius = 0.3f;
        mover.height = 1.8f;
        auto& enemy = o.AddComponent<game::EnemyController>();
        // Set by hand, since there is no authored prefab here to connect the mover to its
        // controller.
        enemy.CC = &mover;
        return enemy;
    };
    const auto structureAt = [&](const char* name, const char* tag, glm::vec3 offset) -> FakeStructure& {
        engine::Object& o = engine.CreateObject(name);
        o.tag = tag;
        o.transform().SetPosition(at + offset);
        o.AddComponent<engine::BoxCollider>().size = glm::vec3(0.5f);
        return o.AddComponent<FakeStructure>();
    };
    game::EnemyController& live = enemyAt("Live", "Enemy", {1.5f, 0, 0});
    // Dead enemies are tagged "Un"; the tag alone decides, so this one keeps its flag down.
    game::EnemyController& dead = enemyAt("Dead", "Un", {-1.5f, 0, 0});
    // A live enemy's ragdoll bone: tagged, but no controller of its own.
    engine::Object& bone = engine.CreateObject("Bone");
    bone.tag = "Enemy";
    bone.transform().SetPosition(at + glm::vec3(0, 1.5f, 0));
    bone.AddComponent<engine::BoxCollider>().size = glm::vec3(0.3f);
    // Kinematic, so the bone stays inside the reach of the blast until the grenade bursts.
    bone.AddComponent<engine::RigidBody>().isKinematic = true;
    FakeStructure& standing = structureAt("Standing", "Untagged", {0, 0, 1.5f});
    FakeStructure& brokenMeanwhile = structureAt("Broken", "Untagged", {0, 0, -1.5f});
    // It has the tag of an enemy and the interface of a structure, which shows that the tag is
    // decided on first and the piece is then left alone.
    FakeStructure& taggedEnemy = structureAt("Odd", "Enemy", {0, -1.5f, 0});

    level->totalkillcount = 1000;  // no level completion in the way
    // Compared at the end: the tagged bone has no controller, and the blast must pass over it
    // without causing a failure in the engine.
    const uint64_t failures = engine.failureCount();
    const int kills = level->getcurrentkillcount();
    GrenadeInfo& g = LitAt(at);
    ASSERT_TRUE(RunUntilBurst(g));
    const double grown = engine.time().now;
    // At once: the first physics step after the growth sees the overlap.
    RunFor(kStep + kFrame);
    EXPECT_TRUE(live.dead);
    EXPECT_EQ(live.object().tag, "Un");
    EXPECT_FALSE(dead.dead) << "a dead enemy is passed by";
    EXPECT_EQ(level->getcurrentkillcount(), kills + 1);
    EXPECT_EQ(standing.demolished, 0) << "not before a quarter second";
    // By now the blast has already touched this piece. Taking the fracture away during the quarter
    // second shows that it is asked for again when the wait ends, not just at the touch.
    brokenMeanwhile.fracture = false;

    RunFor(0.4);
    EXPECT_EQ(standing.demolished, 1);
    EXPECT_GE(standing.demolishedAt - grown, 0.25 - 1e-6);
    // A quarter second, plus the one step in which the overlap is noticed and two frames of
    // rounding in the waits, about 0.30 s.
    EXPECT_LE(standing.demolishedAt - grown, 0.25 + kStep + 2.0 * kFrame);
    EXPECT_EQ(brokenMeanwhile.demolished, 0);
    EXPECT_EQ(taggedEnemy.demolished, 0) << "an enemy-tagged object is only ever killed";
    // The count has not moved since the first check, so the live enemy, which stayed within the
    // grown volume, was killed only once.
    EXPECT_EQ(level->getcurrentkillcount(), kills + 1);
    EXPECT_EQ(engine.failureCount(), failures);
}

TEST_F(GrenadeStage, AGrenadeDeactivatedBeforeItsFuseNeverBursts) {
    GrenadeInfo& g = LitAt({0, 20, 30});
    // Replaces the detonation started by LitAt with one that first waits kLightDelay, so the
    // deactivation 0.1 s later falls inside that wait.
    grenades->GrenadeDetonate(g, GrenadeManager::kLightDelay);
    RunFor(0.1);
    g.object().SetActive(false);
    RunFor(GrenadeManager::kLightDelay);
    EXPECT_FALSE(g.DetonateCor.running()) << "it ends once its wait is over";
    // Longer than the longest fuse, so a burst that was still to come would have happened by the
    // end.
    RunFor(2.0);
    EXPECT_EQ(BlastScale(g), 0.0f);
    EXPECT_TRUE(g.Mesh_->enabled());
    // The effect is detached only by a burst, so finding it under its own parent shows that none
    // took place.
    EXPECT_EQ(g.BlastParticles.front()->object().parent(), g.BlastParticleParent.Get());
}

TEST_F(GrenadeStage, APoolResetCancelsWaitingDetonationsAndPutsEveryGrenadeBack) {
    // One has burst (its effect detached); then a stream leaves two lit and one in the air.
    GrenadeInfo& first = LitAt({0, 20, 30});
    ASSERT_TRUE(RunUntilBurst(first));
    RunFor(0.1);
    grenades->GrenadeLaunch(player);
    // The stream throws at about 0.02, 0.37 and 0.72 s, and a grenade is lit 0.35 s after its
    // throw. At 0.8 s the first two are lit and the third is not, and the earliest burst would
    // come at 1.07 s. That leaves the two running detonations asserted below.
    RunFor(0.8);
    std::vector<GrenadeInfo*> waiting;
    for (auto& g : grenades->Grenades)
        if (g->DetonateCor.running()) waiting.push_back(g.Get());
    ASSERT_EQ(waiting.size(), 2u);

    gm->ResetGamePlay();
    for (auto& g : grenades->Grenades) {
        EXPECT_FALSE(g->object().activeSelf());
        EXPECT_EQ(g->object().parent(), pooled);
        EXPECT_FALSE(g->DetonateCor.running());
        EXPECT_EQ(BlastScale(*g), 0.0f);
    }
    engine::Object& root = first.BlastParticles.front()->object();
    EXPECT_EQ(root.parent(), first.BlastParticleParent.Get()) << "the effect is parked again";
    EXPECT_FALSE(root.activeSelf());
    EXPECT_FALSE(first.BlastParticles.front()->emissionEnabled);
    // The burst left the effect at a place in the world, so the reset has to clear its local
    // offset as well as its parent; otherwise the next burst would show away from the grenade.
    EXPECT_EQ(root.transform().localPosition, glm::vec3(0.0f));

    // Checked in each frame, because a burst is visible for only half a second and a single look
    // after 3 s could miss it.
    for (double t = 0; t < 3.0; t += kFrame) {
        engine.RunFrame();
        for (GrenadeInfo* g : waiting) ASSERT_EQ(BlastScale(*g), 0.0f) << "a cancelled grenade burst";
    }
    for (GrenadeInfo* g : waiting) {
        EXPECT_FALSE(g->object().activeSelf());
        EXPECT_FALSE(g->BlastAS->isPlaying());
    }
}

// The authored grenade manager of the gameplay scene among the authored enemies.
class AuthoredGrenade : public enemy_test::EnemyFixture {
  protected:
    void SetUp() override {
        EnemyFixture::SetUp();
        grenades = &Only<GrenadeManager>();
    }
    game::GrenadeManager* grenades = nullptr;
};

TEST_F(AuthoredGrenade, ABurstAtAFigureFeetKillsItAndTossesItsRagdollUpWithinSight) {
    for (Kind kind : {Kind::EnemyUnarmored, Kind::EnemyGaintUnarmored}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // The two figures stand 12 units apart, so the blast for the second does not mix with what
        // is left of the first.
        const glm::vec3 feet{kind == Kind::EnemyUnarmored ? -6.0f : 6.0f, 0, 10};
        game::EnemyController& enemy = Spawn(kind, feet);
        RunFor(0.1);
        // Stopped, so that the figure is still beside the grenade when the fuse ends.
        enemy.enemyspeed = 0.0f;
        GrenadeInfo& g = *grenades->GetGrenade();
        g.object().SetActive(true);
        g.ResetMe();
        const glm::vec3 at = enemy.transform().position() + glm::vec3(0.4f, 0.2f, 0.3f);
        g.transform().SetPosition(at);
        grenades->GrenadeDetonate(g, 0.0f);
        const auto grown = [&] { return g.ExplosionGrenadeDetonateTrigger->transform().localScale.x > 0.0f; };
        // 120 frames are 2 s, twice the longest fuse. The loop also ends if no burst comes, and
        // the assertion after it reports that.
        for (int i = 0; i < 120 && !grown(); ++i) engine.RunFrame();
        ASSERT_TRUE(grown());
        RunFor(kStep + kFrame);
        EXPECT_TRUE(enemy.dead);
        engine::ParticleEffect& effect = *g.BlastParticles.front();
        EXPECT_GT(effect.particleCount(), 0u);
        EXPECT_NEAR(glm::distance(effect.transform().position(), at), 0.0f, 1e-3f);

        // The death push topples the figure; the blast 0.1 s later tosses it up, but not out of sight.
        ASSERT_FALSE(enemy.rigidID.empty());
        // Largest values over every bone and 150 frames, or 2.5 s. A toss is brief, so the final
        // state alone would not show how fast or how far the figure went.
        float fastest = 0.0f, rising = 0.0f, farthest = 0.0f;
        for (int i = 0; i < 150; ++i) {
            engine.RunFrame();
            for (auto& bone : enemy.rigidID) {
                fastest = std::max(fastest, glm::length(bone->velocity()));
                rising = std::max(rising, bone->velocity().y);
                farthest = std::max(farthest, glm::distance(bone->transform().position(), at));
            }
        }
        // The lower bound proves that the push reached the ragdoll; the two upper bounds catch a
        // push so strong that it throws the figure out of view.
        EXPECT_GT(rising, 3.0f) << "the blast reached the fallen figure";
        EXPECT_LT(fastest, 20.0f);
        EXPECT_LT(farthest, 15.0f);
        EXPECT_EQ(g.BlastAS->clip, game::SoundsManager::instance->GrenadeSound);
    }
}

// The authored game: the grenade manager of the gameplay scene and its pool across a retry.
class AuthoredGrenadePool : public testing_support::GameplaySceneFixture {};

TEST_F(AuthoredGrenadePool, LivesUnderThePersistentRootAndKeepsItsPoolThroughARetry) {
    StartGame();
    GrenadeManager& grenades = Only<GrenadeManager>();
    EXPECT_EQ(GrenadeManager::instance, &grenades);
    EXPECT_EQ(&grenades.object().root(), &Only<game::DontDestoryOnLoadManager>().object());
    EXPECT_TRUE(engine.IsSurvivor(grenades.object()));
    ASSERT_EQ(grenades.Grenades.size(), static_cast<size_t>(GrenadeManager::kPoolSize));
    // Taken before the retry and compared slot by slot after it, so a pool that was rebuilt with
    // the same size would still be noticed.
    std::vector<GrenadeInfo*> pool;
    for (const auto& g : grenades.Grenades) pool.push_back(g.Get());

    // Two grenades lit and one in the air when the level is replayed.
    TapToStart();
    RunFor(0.1);  // past the rotation's first switch, which stops every weapon
    grenades.GrenadeLaunch(&game::PlayerManager::Current());
    RunFor(0.8);
    // Makes sure that the retry really meets a pending detonation: the first grenade was lit at
    // about 0.37 s and cannot burst before 1.07 s.
    ASSERT_TRUE(grenades.Grenades[0]->DetonateCor.running());
    Retry();

    EXPECT_EQ(&Only<GrenadeManager>(), &grenades) << "the copy in the reloaded scene removed itself";
    EXPECT_EQ(GrenadeManager::instance, &grenades);
    // Counts grenades in the whole engine, not just in this manager's list, so a pool built by the
    // copy in the reloaded scene would raise the number.
    EXPECT_EQ(engine.FindAll<GrenadeInfo>().size(), static_cast<size_t>(GrenadeManager::kPoolSize));
    for (size_t i = 0; i < pool.size(); ++i) {
        ASSERT_EQ(grenades.Grenades[i].Get(), pool[i]);
        EXPECT_FALSE(pool[i]->object().activeSelf());
        EXPECT_FALSE(pool[i]->DetonateCor.running());
    }
}

}  // namespace
}  // namespace weapons_test
