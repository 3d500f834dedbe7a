/*
 * Drops nukes frame by frame and checks when they arrive, what the blast does, and how the pool
 * recovers. In the smaller stage, a test either launches through the manager, which takes a pooled
 * nuke out and lets it fall, or sets a pooled nuke in place and sets it off itself. Results are
 * read from the nuke's state, the recorded vibrations and the run summary, where 8 marks an
 * arrival and 10 an explosion. A second set of tests plays the authored game, to check the same
 * pool against real ground and across a retry.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/content/content_library.h"
#include "engine/media/material.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/sdk/platform.h"
#include "game/analytics/run_summary.h"
#include "game/enemies/enemy_controller.h"
#include "game/flow/dont_destroy_on_load_manager.h"
#include "game/levels/enemy_manager.h"
#include "game/levels/enemy_type.h"
#include "tests/game/gameplay_scene_fixture.h"
#include "tests/game/weapons/weapons_fixture.h"

namespace weapons_test {
namespace {

using game::NukeInfo;
using game::NukeManager;

// Takes the first effect in the list as the root of the whole effect, so the list must not be
// empty. The template test below checks that, and that every other effect hangs under this one.
engine::Object& RootOf(const std::vector<engine::Ref<engine::ParticleEffect>>& effects) {
    return effects.front()->object();
}

// The weapon stage with the authored nuke template, recorded vibrations and a run summary.
class NukeDrop : public WeaponsStage {
  protected:
    NukeDrop() : content(BARRAGE_CONTENT_DIR) {}

    void SetUp() override {
        WeaponsStage::SetUp();
        engine.SetContent(&content);
        content.ApplyProject(engine.layers());
        // The recorder is not kept beyond SetUp; tests read the vibrations back through the
        // engine's service instead.
        std::shared_ptr<engine::CallRecorder> recorder;
        engine::InstallPlatform(engine::MakeRecordingPlatform(recorder), engine.services());
        summary = &engine.services().Set(std::make_shared<game::RunSummary>());
        // An attempt has to be open before Launches is called, because that reads the last attempt
        // in the list.
        summary->BeginAttempt("Stage", 1, 0.0);
        // Kept in a field so that a test can check that the nuke's audio source was given this
        // very clip.
        blast = std::make_shared<engine::AudioClip>(22050, std::vector<float>(22050, 0.1f));
        game::SoundsManager::instance->BlastSound = blast;
        level->totalkillcount = 1000;  // kills never complete the level here

        // A missing template ends SetUp here, before the managers are built, and GoogleTest then
        // skips the test body as well.
        nukePrefab = content.Template("weapons/nuke").GetComponent<NukeInfo>();
        ASSERT_NE(nukePrefab, nullptr);
        BuildManagers();
    }

    // Returns the live record, so each call sees the requests made so far, in order. It relies on
    // SetUp having installed the recording platform.
    const std::vector<int>& Vibrations() { return engine.services().Find<engine::Vibration>()->requests(); }
    // The aim is the last point of the path, so the path must have at least one point when this is
    // called.
    glm::vec3 Aimed() const { return path->points.back(); }
    NukeInfo& Nuke(size_t i) { return *nukes->nukes()[i]; }
    // The nuke that is out, if any.
    NukeInfo* Falling() {
        // Being active is the whole test, so a nuke that has exploded but not yet hidden is
        // returned too. Callers that need one still in the air check exploded() themselves. With
        // several active, the first in pool order wins.
        for (const auto& n : nukes->nukes())
            if (n->object().activeSelf()) return n.Get();
        return nullptr;
    }
    // A nuke out of the pool, ready and resting at `at`, as a drop leaves it.
    NukeInfo& NukeAt(glm::vec3 at) {
        // Takes the next nuke in turn but starts no drop, so the nuke stays where it is put until
        // the test calls NukeAttack. The turn of 90 degrees about X points it nose down, as in a
        // real drop.
        NukeInfo& n = *nukes->GetNuke();
        n.ResetMe();
        n.object().SetActive(true);
        n.transform().SetPosition(at);
        n.transform().SetEulerAngles({90, 0, 0});
        return n;
    }
    // A loose body (no gravity, so its velocity shows only what pushed it).
    engine::RigidBody& Body(const char* tag, glm::vec3 at, bool kinematic, int colliders = 1) {
        engine::Object& o = engine.CreateObject(tag);
        o.tag = tag;
        o.transform().SetPosition(at);
        auto& body = o.AddComponent<engine::RigidBody>();
        body.mass = 2.0f;
        body.useGravity = false;
        body.isKinematic = kinematic;
        // The colliders sit on child parts one unit apart, all belonging to the one body on the
        // parent. A search by collider therefore meets the same body several times, which is what
        // the once-only push has to cope with.
        for (int i = 0; i < colliders; ++i) {
            engine::Object& part = o.AddChild("Part");
            part.transform().localPosition = {0.0f, 0.0f, static_cast<float>(i)};
            part.AddComponent<engine::SphereCollider>().radius = 0.5f;
        }
        return body;
    }
    // Counts the nuke launches of the current attempt. The group and its entry are looked up step
    // by step, so an attempt with no launch gives 0 instead of a failed lookup.
    int64_t Launches() const {
        const auto& keyed = summary->attempts().back().keyed;
        auto group = keyed.find("launches");
        if (group == keyed.end()) return 0;
        auto n = group->second.find("Nuke");
        return n == group->second.end() ? 0 : n->second;
    }

    engine::ContentLibrary content;
    game::RunSummary* summary = nullptr;
    std::shared_ptr<engine::AudioClip> blast;
};

TEST_F(NukeDrop, ThePoolIsTwoInactiveNukesAtScaleOneTakenInTurn) {
    ASSERT_EQ(nukes->nukes().size(), 2u);
    for (const auto& n : nukes->nukes()) {
        EXPECT_FALSE(n->object().activeSelf());
        EXPECT_EQ(n->object().parent(), pooled);
        EXPECT_EQ(n->transform().localScale, glm::vec3(1.0f));
    }
    EXPECT_NE(&Nuke(0), &Nuke(1));
    // Neither nuke is ever made active here, so a search for the first free one would return the
    // first nuke each time. Getting the second, then the first again, shows that the pool goes by
    // turn.
    EXPECT_EQ(nukes->GetNuke(), &Nuke(0));
    EXPECT_EQ(nukes->GetNuke(), &Nuke(1));
    EXPECT_EQ(nukes->GetNuke(), &Nuke(0));
}

TEST_F(NukeDrop, ANukeFallsThreeHundredUnitsInHalfASecondAndGoesOnToTheNukeGround) {
    for (float ground : {-50.0f, 3.0f}) {
        SCOPED_TRACE(ground);
        level->NukeGroundHeight = ground;
        // Each launch switches the line off, so it is switched on again here; otherwise the check
        // below would pass in the second round whatever the launch did.
        path->SetEnabled(true);
        const glm::vec3 p = Aimed();
        nukes->NukeLaunch(player);
        NukeInfo* n = nullptr;
        double placedAt = 0.0;
        while (!n) {
            engine.RunFrame();
            n = Falling();
            placedAt = engine.time().now;
        }
        EXPECT_FALSE(path->enabled()) << "the aim line's drawing is switched off";
        // High above the aimed point, nose down, already on its way.
        const glm::vec3 start = n->transform().position();
        EXPECT_NEAR(start.x, p.x, 1e-4f);
        EXPECT_NEAR(start.z, p.z, 1e-4f);
        // At 60 frames a second a fall of 600 units a second is 10 units a frame. The nuke is
        // first seen at the end of the frame that placed it, with one such step already made.
        EXPECT_NEAR(start.y, p.y + 300.0f - 10.0f, 1e-3f) << "one frame's fall at 600 u/s";
        EXPECT_NEAR(glm::distance(n->transform().forward(), glm::vec3(0, -1, 0)), 0.0f, 1e-5f);

        std::optional<double> atAimedHeight, arrived;
        while (!arrived && engine.time().now - placedAt < 2.0) {
            engine.RunFrame();
            const glm::vec3 at = n->transform().position();
            EXPECT_NEAR(at.x, p.x, 1e-4f);
            EXPECT_NEAR(at.z, p.z, 1e-4f);
            if (!atAimedHeight && at.y <= p.y + 1e-3f) atAimedHeight = engine.time().now - placedAt;
            if (n->exploded()) arrived = engine.time().now - placedAt;
        }
        ASSERT_TRUE(atAimedHeight && arrived);
        const double frame = 1.0 / 60.0;
        // 300 units take 30 steps of 10. The first was made before placedAt was read, so 29 frames
        // remain, about 0.483 s.
        EXPECT_NEAR(*atAimedHeight, 0.5 - frame, 0.5 * frame) << "300 units at 600 u/s from its first move";
        // The attack comes the frame after the last move.
        const double fall = (p.y + 300.0f - ground) / 600.0;
        // For a ground 50 units under the aimed point the fall is 350 / 600 = 0.583 s, or 35
        // steps. The last step comes 34 frames after placedAt and the attack one frame later,
        // which makes 35 frames again. A distance that is no whole number of steps rounds up,
        // hence the extra frame in the upper limit.
        EXPECT_GE(*arrived, fall - 1e-6);
        EXPECT_LE(*arrived, fall + frame + 1e-6);
        EXPECT_NEAR(n->transform().position().y, ground, 0.1f);
        // Lets the blast finish and the nuke hide. If it were still active, Falling would hand the
        // old nuke to the next round before the new one was out.
        RunFor(0.5);
    }
    EXPECT_EQ(Launches(), 2);
}

TEST_F(NukeDrop, TheArrivalShakesVibratesKillsForAMomentPushesAndHides) {
    level->NukeGroundHeight = 1.0f;
    const glm::vec3 ground(Aimed().x, 1.0f, Aimed().z);
    nukes->NukeLaunch(player);
    RunFor(0.5);
    NukeInfo* n = Falling();
    ASSERT_NE(n, nullptr);
    ASSERT_FALSE(n->exploded());
    EXPECT_TRUE(Vibrations().empty());
    // Taken while the nuke is still in the air, so the shake is measured from a camera that has
    // not moved yet. The loop after it stops on the very frame of the explosion.
    const glm::vec3 cameraAtRest = camera->transform().position();
    while (!n->exploded()) engine.RunFrame();

    EXPECT_EQ(Vibrations(), (std::vector<int>{8, 10})) << "the arrival, then the explosion";
    EXPECT_TRUE(nukes->attackRunning());
    EXPECT_TRUE(n->AS->isPlaying());
    EXPECT_EQ(n->AS->clip, blast);
    EXPECT_FLOAT_EQ(n->AS->volume, 1.0f);
    // The blast and the trail are left at the explosion point; the trail stops emitting.
    engine::Object& blastRoot = RootOf(n->BlastParticles);
    engine::Object& trailRoot = RootOf(n->TrailParticles);
    for (engine::Object* root : {&blastRoot, &trailRoot}) {
        // The effects are taken off the nuke because it hides itself shortly afterwards, and
        // children would vanish with it. The check further down that the blast is still active
        // depends on this.
        EXPECT_EQ(root->parent(), nullptr);
        EXPECT_NEAR(glm::distance(root->transform().position(), ground), 0.0f, 1e-3f);
        EXPECT_TRUE(root->activeSelf());
    }
    for (const auto& e : n->BlastParticles) EXPECT_TRUE(e->emissionEnabled);
    for (const auto& e : n->TrailParticles) EXPECT_FALSE(e->emissionEnabled);
    engine::Object& killer = n->KillerObj->object();
    EXPECT_TRUE(killer.activeInHierarchy());
    EXPECT_EQ(killer.transform().localScale, glm::vec3(111.0f));

    // The camera shakes.
    float shaken = 0.0f;
    for (int i = 0; i < 10; ++i) {
        engine.RunFrame();
        shaken = std::max(shaken, glm::distance(camera->transform().position(), cameraAtRest));
    }
    EXPECT_GT(shaken, 0.1f);
    // The limit is a shift of 2 on each axis at once: the square root of 4 + 4 + 4, about 3.46
    // units.
    EXPECT_LE(shaken, 2.0f * std::sqrt(3.0f) + 1e-3f);

    // A quarter second after the explosion the volume shrinks away; 0.1 s later the nuke hides.
    RunFor(0.25 - 10.0 / 60.0 + 1.0 / 60.0);
    // The ten frames of the shake loop and the 0.1 s just run come to about 0.267 s since the
    // explosion, one frame past the quarter second.
    EXPECT_EQ(killer.transform().localScale, glm::vec3(0.0f));
    EXPECT_TRUE(n->object().activeSelf());
    // Brings the time since the explosion to about 0.42 s, past the 0.35 s at which the nuke
    // hides.
    RunFor(0.15);
    EXPECT_FALSE(n->object().activeSelf());
    EXPECT_TRUE(blastRoot.activeSelf()) << "the blast plays on where it was left";
    EXPECT_TRUE(n->AS->isPlaying()) << "and so does its sound";
    RunFor(0.1);
    EXPECT_FALSE(nukes->attackRunning());
    EXPECT_EQ(Vibrations().size(), 2u);
}

TEST_F(NukeDrop, ANukeThatExplodedOnTheWayIsNotExplodedAgainOnArrival) {
    nukes->NukeLaunch(player);
    RunFor(0.2);
    NukeInfo* n = Falling();
    ASSERT_NE(n, nullptr);
    // A structure under it: the contact point is where it explodes.
    const glm::vec3 contact = n->transform().position() - glm::vec3(0, 14, 0);
    // Stands in for the contact, while the drop itself is still running. The explosion therefore
    // comes before the arrival, and the vibrations end up as 10 then 8, the reverse of an ordinary
    // drop.
    n->NukeAttack(contact);
    EXPECT_TRUE(n->exploded());
    EXPECT_EQ(Vibrations(), (std::vector<int>{10}));
    engine::Object& blastRoot = RootOf(n->BlastParticles);
    EXPECT_NEAR(glm::distance(blastRoot.transform().position(), contact), 0.0f, 1e-3f);
    // The point is 5 units lower than the first, so an accepted second request would show in the
    // blast's position as well as in the vibrations.
    n->NukeAttack(contact - glm::vec3(0, 5, 0));
    EXPECT_EQ(Vibrations().size(), 1u) << "a second request is ignored";

    // The drop goes on to the nuke ground: the arrival vibrates but explodes nothing more.
    RunFor(1.0);
    EXPECT_NEAR(n->transform().position().y, level->NukeGroundHeight, 0.1f);
    EXPECT_EQ(Vibrations(), (std::vector<int>{10, 8}));
    // The blast is still at the first contact point, although the nuke has gone on falling to the
    // ground.
    EXPECT_NEAR(glm::distance(blastRoot.transform().position(), contact), 0.0f, 1e-3f);
    EXPECT_EQ(n->KillerObj->transform().localScale, glm::vec3(0.0f));
    EXPECT_FALSE(nukes->attackRunning());
    EXPECT_FALSE(n->object().activeSelf());
}

TEST_F(NukeDrop, ADropWithNoLevelOrNoAimPathFailsWithoutTakingANukeOut) {
    struct Case {
        const char* missing;
        bool level;
        size_t points;
    };
    // Each case takes away one thing. The first has 30 points but no level; the second puts the
    // level back and empties the path.
    const Case cases[] = {{"level", false, 30}, {"aim path", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        game::LevelManager::instance = c.level ? levels : nullptr;
        std::vector<glm::vec3> points(c.points, glm::vec3(1, 2, 3));
        path->SetPositions(points);
        // The count runs on over both cases, so each compares with its own starting value and
        // expects exactly one more failure.
        const uint64_t failures = engine.failureCount();
        nukes->NukeLaunch(player);
        // A launch takes effect some frames after the call, so time must pass before the absence
        // of a nuke means anything.
        RunFor(0.5);
        EXPECT_EQ(engine.failureCount(), failures + 1);
        EXPECT_EQ(Falling(), nullptr);
        EXPECT_EQ(Launches(), 0);
    }
}

TEST_F(NukeDrop, StoppingTheWeaponsWhileANukeFallsHidesItWithoutAnExplosion) {
    nukes->NukeLaunch(player);
    RunFor(0.2);
    NukeInfo* n = Falling();
    ASSERT_NE(n, nullptr);
    // The height at the moment of stopping. Finding it unchanged 1.5 s later, longer than the
    // whole fall takes, shows that the drop ended and the nuke was not merely hidden.
    const float y = n->transform().position().y;
    swm->StopWeapons();
    EXPECT_FALSE(n->object().activeSelf());
    RunFor(1.5);
    EXPECT_FALSE(n->exploded());
    EXPECT_TRUE(Vibrations().empty());
    EXPECT_FLOAT_EQ(n->transform().position().y, y) << "the drop ended";
    EXPECT_FALSE(n->KillerObj->object().activeSelf());
    engine::Object& blastRoot = RootOf(n->BlastParticles);
    EXPECT_EQ(blastRoot.parent(), n->BlastParticleParent.Get());
    EXPECT_FALSE(blastRoot.activeSelf());
}

TEST_F(NukeDrop, StoppingTheWeaponsDuringAnExplosionStillPushesAndHidesTheNuke) {
    level->NukeGroundHeight = 0.0f;
    const glm::vec3 ground(Aimed().x, 0.0f, Aimed().z);
    // Ten units to the side is well within reach, so this body shows whether the push still comes
    // after the stop.
    engine::RigidBody& loose = Body("Untagged", ground + glm::vec3(10, 0, 0), false);
    nukes->NukeLaunch(player);
    RunFor(0.5);
    NukeInfo* n = Falling();
    ASSERT_NE(n, nullptr);
    while (!n->exploded()) engine.RunFrame();
    engine.RunFrame();
    // Comes one frame into the explosion, before the push. The stop hides the nuke at once but
    // leaves the attack running, and the attack then delivers the push and ends by itself.
    swm->StopWeapons();
    EXPECT_FALSE(n->object().activeSelf());
    EXPECT_TRUE(nukes->attackRunning());
    EXPECT_NEAR(glm::length(loose.velocity()), 0.0f, 1e-4f);
    RunFor(0.3);
    EXPECT_NEAR(glm::distance(loose.velocity(), glm::vec3(0, 150, 0)), 0.0f, 1e-2f);
    RunFor(0.1);
    EXPECT_FALSE(n->object().activeSelf());
    EXPECT_FALSE(nukes->attackRunning());
}

TEST_F(NukeDrop, TheBlastThrowsUpEveryLooseBodyNearItGrenadesIncludedOnceEach) {
    const glm::vec3 at(0, 0, 40);
    struct Case {
        const char* tag;
        glm::vec3 offset;
        bool kinematic;
        int colliders;
        float up;  // velocity after the push
    };
    // The second body is about 36 units away (30 up, 20 along) and is reached; the one at 60 is
    // not. The push is straight up wherever the body lies. If the body of three colliders were
    // pushed once for each, it would reach 450 instead of 150.
    const Case cases[] = {
        {"Grenade", {10, 0, 0}, false, 1, 150.0f}, {"Untagged", {0, 30, 20}, false, 1, 150.0f},
        {"Un", {-5, 2, 0}, false, 3, 150.0f},  // one push for a body of three colliders
        {"Arrow", {0, 0, 5}, true, 1, 0.0f},       {"Untagged", {60, 0, 0}, false, 1, 0.0f},  // out of reach
    };
    std::vector<engine::RigidBody*> bodies;
    for (const Case& c : cases) bodies.push_back(&Body(c.tag, at + c.offset, c.kinematic, c.colliders));
    NukeInfo& n = NukeAt(at);
    n.NukeAttack(at);
    // The push comes with the end of the killer volume, about a quarter second after the
    // explosion. Checks at 0.2 s and 0.3 s stand on either side of it.
    RunFor(0.2);
    for (engine::RigidBody* b : bodies) EXPECT_NEAR(glm::length(b->velocity()), 0.0f, 1e-4f) << "not yet";
    RunFor(0.1);
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(glm::distance(bodies[i]->velocity(), glm::vec3(0, cases[i].up, 0)), 0.0f, 1e-2f);
    }
}

TEST_F(NukeDrop, ALaterBlastPushesOnceMoreABodyAnEarlierOnePushed) {
    const glm::vec3 at(0, 0, 40);
    engine::RigidBody& body = Body("Un", at + glm::vec3(-5, 2, 0), false, 3);
    NukeAt(at).NukeAttack(at);
    RunFor(0.5);
    ASSERT_FALSE(nukes->attackRunning());
    ASSERT_NEAR(glm::distance(body.velocity(), glm::vec3(0, 150, 0)), 0.0f, 1e-2f);
    // The second nuke bursts where the body has risen to; it is still in reach at the push.
    const glm::vec3 risen = body.transform().position();
    // The body rises at 150 units a second, so it gains roughly 37 units before this blast and as
    // much again before its push. From the old place it would then be about 75 units away, beyond
    // the 60 already known to be out of reach.
    NukeAt(risen).NukeAttack(risen);
    RunFor(0.3);
    // 150 from each blast. The record of bodies already pushed must therefore belong to one blast
    // and not carry over to the next.
    EXPECT_NEAR(glm::distance(body.velocity(), glm::vec3(0, 300, 0)), 0.0f, 1e-2f);
}

TEST_F(NukeDrop, EnemiesInsideTheKillerVolumeDieAndThoseOutsideItLive) {
    engine::Object& groundObject = engine.CreateObject("Ground");
    groundObject.layer = 8;
    // A slab 1 high centred at -0.5 has its top at y = 0, the height at which the enemies and the
    // blast are placed.
    groundObject.transform().localPosition = {0, -0.5f, 0};
    groundObject.transform().localScale = {400, 1, 400};
    groundObject.AddComponent<engine::BoxCollider>();
    auto& catalogue = engine.CreateObject("EnemyManager").AddComponent<game::EnemyManager>();
    catalogue.DeadEnemyMaterial = std::make_shared<engine::Material>();
    catalogue.EnemyUnarmoredPrefab.Prefabs.push_back({engine::Ref<game::EnemyController>(
        content.Template("enemies/unarmored").GetComponent<game::EnemyController>())});

    const glm::vec3 at(0, 0, 60);
    struct Case {
        glm::vec3 offset;
        bool dies;
    };
    // The distances are 8, about 36, about 49 and 90 units, so the edge of the killer volume has
    // to lie between the last two.
    const Case cases[] = {{{8, 0, 0}, true}, {{30, 0, 20}, true}, {{-45, 0, -20}, true}, {{90, 0, 0}, false}};
    std::vector<game::EnemyController*> enemies;
    for (const Case& c : cases) {
        game::EnemyType type;
        game::EnemyController* e = catalogue.GetEnemyPrefab(type);
        e->transform().SetPosition(at + c.offset);
        e->transform().SetParent(&catalogue.transform(), true);
        updates->RegisterSlicedUpdate(e);
        enemies.push_back(e);
    }
    // The enemies run for a moment and must still be alive, so a death found later is the blast's
    // doing and not a result of the setup.
    RunFor(0.1);
    for (game::EnemyController* e : enemies) ASSERT_FALSE(e->dead);

    NukeAt(at).NukeAttack(at);
    RunFor(0.1);
    for (size_t i = 0; i < enemies.size(); ++i) EXPECT_EQ(enemies[i]->dead, cases[i].dies) << i;
}

TEST_F(NukeDrop, AsTheActiveWeaponTheTwoNukesDropInTurnAtOnceThenEveryFourSeconds) {
    player->SelectedWeapon = game::Weapon::Nuke;
    nukes->TapToLaunch(0.0f);
    std::vector<std::pair<double, NukeInfo*>> drops;
    NukeInfo* last = nullptr;
    const double start = engine.time().now;
    while (engine.time().now - start < 9.0) {
        engine.RunFrame();
        NukeInfo* out = Falling();
        // A drop is counted when the nuke that is out differs from the one seen a frame earlier.
        // Between drops both are hidden and last becomes null, so the same nuke could be counted
        // again later. The third drop uses the first nuke once more and passes the exploded check,
        // so a launch must clear that flag.
        if (out && out != last && !out->exploded()) drops.emplace_back(engine.time().now - start, out);
        last = out;
    }
    // Drops begin at about 0.05, 4.05 and 8.05 s. The 9 s window leaves the third time to land and
    // explode, and ends well before a fourth.
    ASSERT_EQ(drops.size(), 3u);
    // The tap at once, the player's launch a frame later, the drop's own frame wait.
    EXPECT_NEAR(drops[0].first, 3.0 / 60.0, 0.5 / 60.0);
    EXPECT_NEAR(drops[1].first - drops[0].first, 4.0, 1.5 / 60.0);
    EXPECT_NEAR(drops[2].first - drops[1].first, 4.0, 1.5 / 60.0);
    EXPECT_EQ(drops[0].second, &Nuke(0));
    EXPECT_EQ(drops[1].second, &Nuke(1));
    EXPECT_EQ(drops[2].second, &Nuke(0));
    EXPECT_EQ(Launches(), 3);
    EXPECT_EQ(Vibrations(), (std::vector<int>{8, 10, 8, 10, 8, 10}));
}

TEST_F(NukeDrop, ResetNukesPutsEveryNukeBackToRestReadyToExplodeAgain) {
    nukes->NukeLaunch(player);
    RunFor(0.8);  // exploded and the blast under way
    NukeInfo& n = Nuke(0);
    ASSERT_TRUE(n.exploded());
    nukes->StopEveryCor();
    nukes->ResetNukes();
    // One nuke has exploded and the other was never used; both must come to the same state of
    // rest.
    for (const auto& each : nukes->nukes()) {
        NukeInfo& r = *each;
        EXPECT_FALSE(r.object().activeSelf());
        EXPECT_EQ(r.object().parent(), pooled);
        EXPECT_FALSE(r.exploded());
        EXPECT_FALSE(r.KillerObj->object().activeSelf());
        engine::Object& blastRoot = RootOf(r.BlastParticles);
        EXPECT_EQ(blastRoot.parent(), r.BlastParticleParent.Get());
        EXPECT_FALSE(blastRoot.activeSelf());
        EXPECT_EQ(blastRoot.transform().localPosition, glm::vec3(0.0f));
        EXPECT_EQ(blastRoot.transform().localScale, glm::vec3(37.5f));
        EXPECT_NEAR(
            glm::distance(blastRoot.transform().localRotation * glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)),
            0.0f, 1e-5f)
            << "turned half round about X";
        for (const auto& e : r.BlastParticles) EXPECT_FALSE(e->emissionEnabled);
        engine::Object& trailRoot = RootOf(r.TrailParticles);
        EXPECT_EQ(trailRoot.parent(), &r.object());
        // The nuke flies along its own +Z, so a negative Z puts the trail behind it.
        EXPECT_NEAR(glm::distance(trailRoot.transform().localPosition, glm::vec3(0, 0, -14.17f)), 0.0f,
                    1e-5f);
        EXPECT_EQ(trailRoot.transform().localScale, glm::vec3(25.0f));
        EXPECT_NEAR(
            glm::distance(trailRoot.transform().localRotation * glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)), 0.0f,
            1e-5f)
            << "turned a quarter back about X";
        // At rest the trail emits and the blast does not, the opposite of the state after an
        // explosion.
        for (const auto& e : r.TrailParticles) EXPECT_TRUE(e->emissionEnabled);
    }
    NukeAt({0, 0, 30}).NukeAttack({0, 0, 30});
    EXPECT_TRUE(nukes->attackRunning()) << "a reset nuke explodes again";
}

TEST_F(NukeDrop, TheTemplateFallsAsOneKinematicBodyTaggedNukeWithAnInactiveKillerVolume) {
    NukeInfo& n = Nuke(0);
    EXPECT_EQ(n.object().tag, "Nuke");
    ASSERT_TRUE(n.rig && n.col_ && n.AS && n.Mesh_);
    // A kinematic body is not moved by gravity, so the fall keeps the constant speed that the drop
    // gives it.
    EXPECT_TRUE(n.rig->isKinematic);
    EXPECT_FALSE(n.col_->isTrigger);
    ASSERT_TRUE(n.KillerObj);
    EXPECT_EQ(n.KillerObj->object().tag, "Nuke");  // enemies die by it, structures break by it
    EXPECT_TRUE(n.KillerObj->isTrigger);
    EXPECT_FALSE(n.KillerObj->object().activeSelf());
    // RootOf reads the first element, so empty lists have to be ruled out before the walk up the
    // parents below.
    ASSERT_FALSE(n.BlastParticles.empty());
    ASSERT_FALSE(n.TrailParticles.empty());
    for (const auto& e : n.BlastParticles) ASSERT_TRUE(e) << "every blast effect is wired";
    for (const auto& e : n.TrailParticles) ASSERT_TRUE(e) << "every trail effect is wired";
    // Every effect hangs from its root, so moving the root moves the whole effect.
    for (const auto* effects : {&n.BlastParticles, &n.TrailParticles})
        for (const auto& e : *effects)
            for (engine::Object* o = &e->object(); o != &RootOf(*effects); o = o->parent())
                ASSERT_NE(o, nullptr) << e->object().name << " is not under its root";
}

// The authored game with the nuke owned and first in the loadout.
class NukeInTheGame : public testing_support::GameplaySceneFixture {
  protected:
    void SetUp() override {
        // Only the saved values are written here. Each test opens the game itself, so they are in
        // place by the time it starts.
        store.SetInt("WeaponLockStatus2", 1);
        store.SetString("CurrentSelectedWeapons", R"({"Weapons":[2,0]})");
    }
    NukeManager& Nukes() { return Only<NukeManager>(); }
    // Runs until one of the nukes has exploded; it is returned with the frame's blast point.
    NukeInfo* UntilAnExplosion() {
        // Stays null if nothing explodes within 3 s, which callers must check. A nuke whose
        // exploded flag is still set ends the wait at once, so a second use needs the pool to have
        // been reset.
        NukeInfo* blown = nullptr;
        RunUntil(
            [&] {
                for (const auto& n : Nukes().nukes())
                    if (n->exploded()) blown = n.Get();
                return blown != nullptr;
            },
            3.0);
        return blown;
    }
};

TEST_F(NukeInTheGame, TheFirstNukeDropsAtOnceAndExplodesOnTheLevelsGround) {
    StartGame();
    EXPECT_TRUE(engine.IsSurvivor(Nukes().object()));
    EXPECT_EQ(&Nukes().object().root(), &Only<game::DontDestoryOnLoadManager>().object());
    EXPECT_EQ(NukeManager::instance, &Nukes());
    TapToStart();
    NukeInfo* n = UntilAnExplosion();
    ASSERT_NE(n, nullptr);
    const glm::vec3 at = RootOf(n->BlastParticles).transform().position();
    // Straight down from high above the blast, the first piece of ground met (tagged "Ground").
    std::optional<engine::RaycastHit> hit;
    // The ray starts 200 units above the blast and is 400 long, so it finds ground up to 200 units
    // below the blast as well as above it.
    for (const engine::RaycastHit& h :
         engine.physics().RaycastAll(at + glm::vec3(0, 200, 0), {0, -1, 0}, 400.0f))
        if (!hit && h.collider->object().CompareTag("Ground")) hit = h;
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(at.y, hit->point.y, 1e-3f) << "the blast is at the ground, neither under nor over it";
    EXPECT_EQ(Vibrations(), (std::vector<int>{8, 10}));
    RunFor(1.0);
    EXPECT_EQ(engine.failureCount(), 0u);
}

TEST_F(NukeInTheGame, ARetryMidBlastPutsTheBlastAndTheTrailBackUnderTheirNuke) {
    StartGame();
    // Plain pointers, kept to compare identity: after the retry the same two nukes must be there,
    // not replacements.
    const std::vector<NukeInfo*> pool = {Nukes().nukes()[0].Get(), Nukes().nukes()[1].Get()};
    // Counted before play, when the effects are still under their nukes. Each effect left loose by
    // a blast adds a root, and the retry must bring the number back to this.
    const size_t survivors = engine.survivors().roots().size();
    TapToStart();
    ASSERT_NE(UntilAnExplosion(), nullptr);
    RunFor(0.2);
    EXPECT_GT(engine.survivors().roots().size(), survivors) << "the blast and the trail were left loose";

    PressKeys("R");
    WaitForGameplay();
    ASSERT_EQ(NukeManager::instance, &Nukes());
    EXPECT_EQ(Nukes().nukes()[0].Get(), pool[0]);
    EXPECT_EQ(Nukes().nukes()[1].Get(), pool[1]);
    EXPECT_EQ(engine.FindAll<NukeInfo>().size(), 2u);
    EXPECT_EQ(engine.survivors().roots().size(), survivors) << "nothing of the blast is left loose";
    for (NukeInfo* n : pool) {
        EXPECT_FALSE(n->object().activeSelf());
        EXPECT_EQ(n->object().parent(), &Nukes().object());
        EXPECT_EQ(RootOf(n->BlastParticles).parent(), n->BlastParticleParent.Get());
        EXPECT_EQ(RootOf(n->TrailParticles).parent(), &n->object());
    }

    // The next play drops and explodes again from the kept pool.
    TapToStart();
    EXPECT_NE(UntilAnExplosion(), nullptr);
    RunFor(1.0);
    EXPECT_EQ(engine.failureCount(), 0u);
}

TEST_F(NukeInTheGame, EveryLevelsNukeGroundIsTheTopOfItsGround) {
    OpenGameplay();
    const auto& levels = Only<game::LevelManager>().Levels;
    ASSERT_FALSE(levels.empty());
    for (const auto& level : levels) {
        SCOPED_TRACE(level->LevelName);
        // The tops of the level's ground pieces, as authored (the template stands at the origin).
        std::vector<float> tops;
        for (engine::BoxCollider* box : level->object().GetComponentsInChildren<engine::BoxCollider>(true)) {
            if (!box->object().CompareTag("Ground") || box->isTrigger) continue;
            // The top is found in the box's own space, half its height above its centre, and then
            // carried into the world, so the object's scale and position count. A box 2 high
            // centred at 0 on an object scaled by 3 has its top 3 units above the object.
            tops.push_back(box->transform().TransformPoint(box->center + glm::vec3(0, box->size.y / 2, 0)).y);
        }
        ASSERT_FALSE(tops.empty()) << "a level has ground";
        // Ground pieces may have tops at different heights, so the level's value is held between
        // the lowest and the highest of them.
        EXPECT_GE(level->NukeGroundHeight, *std::min_element(tops.begin(), tops.end()) - 1e-3f);
        EXPECT_LE(level->NukeGroundHeight, *std::max_element(tops.begin(), tops.end()) + 1e-3f);
    }
}

}  // namespace
}  // namespace weapons_test
