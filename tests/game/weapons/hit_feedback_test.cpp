/*
 * Exercises the pooled hit bursts and shock rings on a small stage with its own ground and
 * prefabs, from direct spawns up to the arrow strikes and grenade blasts that set them off. Each
 * stage test starts from a fresh fixture, spawns or provokes effects, steps the engine in game
 * time and then reads the pool entries that are active. An effect counts as live while its pooled
 * object is active, and going back to the pool means being switched off, not destroyed. The
 * prefab's numbers and the waits in the tests depend on each other: lifetimes, clip length and
 * particle counts have to change together with them.
 */
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/media/mesh.h"
#include "game/weapons/hit_burst.h"
#include "game/weapons/shock_ring.h"
#include "tests/game/weapons/weapons_fixture.h"

namespace weapons_test {
namespace {

using game::HitBursts;
using game::ShockRings;

// Size of the prefab's first burst. The particle counts in the tests are checked against it, so it
// has to differ from what the prefab's rate or later burst would add up to.
constexpr int kBurstCount = 5;
// SetUp registers this number under the name "Enemy", and the enemy boxes of the strike test are
// put on it.
constexpr int kEnemyLayer = 9;
const glm::vec4 kGroundColor(0.2f, 0.6f, 0.3f, 1.0f);

// The weapons stage with the two effect pools, made from small prefabs, and a ground box whose top
// is at kGround.
class FeedbackStage : public WeaponsStage {
  protected:
    // A failed ASSERT in here is fatal to the set-up, so googletest skips the test body and no
    // test runs with a missing pool.
    void SetUp() override {
        WeaponsStage::SetUp();
        engine.layers().SetLayerName(kEnemyLayer, "Enemy");
        BuildManagers();

        ground = &engine.CreateObject("Ground");
        ground->tag = "Ground";
        // The box is 1 high, so a centre 0.5 below kGround puts its top exactly there. It covers x
        // from -20 to 20 and z from -10 to 30, which holds every arrow lane and grenade used
        // below.
        ground->transform().localPosition = {0, kGround - 0.5f, 10};
        ground->transform().localScale = {40, 1, 40};
        ground->AddComponent<engine::BoxCollider>();
        // The strike test derives its expected dust colour from this material's colour, so the two
        // must share kGroundColor.
        ground->AddComponent<engine::MeshRenderer>().material =
            std::make_shared<engine::Material>(engine::Material::FromColor(kGroundColor));

        engine::Object& feedback = engine.CreateObject("Feedback");
        // Both components get their prefabs while the object is inactive. Switching it on comes
        // last, and only then are the two instances expected to be set.
        feedback.SetActive(false);
        bursts = &feedback.AddComponent<HitBursts>();
        bursts->BurstPrefab = &MakeBurstPrefab();
        rings = &feedback.AddComponent<ShockRings>();
        rings->RingPrefab = &MakeRingPrefab();
        feedback.SetActive(true);
        ASSERT_EQ(HitBursts::instance, bursts);
        ASSERT_EQ(ShockRings::instance, rings);
    }

    // A burst as the content's: all its particles at once. It also asks for a steady rate and a
    // later burst, which must never come out.
    engine::ParticleEffect& MakeBurstPrefab() {
        // The list owns the object through a unique_ptr, so the returned reference stays good when
        // another prefab is added and the list grows.
        auto& o = *prefabs.emplace_back(std::make_unique<engine::Object>("BurstPrefab"));
        auto& effect = o.AddComponent<engine::ParticleEffect>();
        effect.looping = false;
        effect.duration = 0.2f;
        // If all of this came out it would be 5 at once, 3 more at 0.1 s and up to 40 * 0.2 = 8
        // from the rate. That is 16, under the cap of 20, so the cap cannot hide particles that
        // should have stayed off.
        effect.bursts = {{0.0f, kBurstCount}, {0.1f, 3}};
        effect.rateOverTime = 40.0f;
        // The longest life, 0.2 s, and the 0.1 s clip are what the 0.5 s waits in the tests have
        // to outlast.
        effect.startLifetime = {0.1f, 0.2f};
        effect.startColor = {0.9f, 0.9f, 0.9f, 1.0f};
        effect.endColor = {0.5f, 0.5f, 0.5f, 0.0f};
        effect.shape = engine::ParticleShape::Cone;
        effect.shapeRadius = 0.05f;
        effect.startSpeed = {1.0f, 2.0f};
        effect.maxParticles = 20;
        effect.scaleWithTransform = false;
        auto& sound = o.AddComponent<engine::AudioSource>();
        sound.playOnWake = false;
        sound.clip = std::make_shared<engine::AudioClip>(
            22050, std::vector<float>(2205, 0.1f));  // a tenth of a second
        return effect;
    }

    // The 0.8 alpha is the ceiling that the blast test holds a new ring to.
    engine::MeshRenderer& MakeRingPrefab() {
        auto& o = *prefabs.emplace_back(std::make_unique<engine::Object>("RingPrefab"));
        o.AddComponent<engine::MeshFilter>().mesh = engine::MakePrimitiveMesh("shock_ring");
        auto& renderer = o.AddComponent<engine::MeshRenderer>();
        renderer.material = std::make_shared<engine::Material>(engine::Material::FromColor({1, 1, 1, 0.8f}));
        return renderer;
    }

    // Lists the active entries in pool order, which is not necessarily the order they were spawned
    // in. The pointers remain usable after a burst goes back, since the pool keeps its entries.
    std::vector<engine::ParticleEffect*> LiveBursts() const {
        std::vector<engine::ParticleEffect*> live;
        for (const auto& b : bursts->bursts())
            if (b->object().activeSelf()) live.push_back(b.Get());
        return live;
    }
    std::vector<engine::MeshRenderer*> LiveRings() const {
        std::vector<engine::MeshRenderer*> live;
        for (const auto& r : rings->rings())
            if (r->object().activeSelf()) live.push_back(r.Get());
        return live;
    }
    // Runs frames until a ring shows; false after `limit` seconds.
    bool RunUntilRing(double limit) {
        // The limit is in engine time, which moves as frames run, so the result does not depend on
        // how fast the machine is. Checking after every frame catches a ring while it is still
        // close to its starting size.
        const double until = engine.time().now + limit;
        while (engine.time().now < until) {
            engine.RunFrame();
            if (!LiveRings().empty()) return true;
        }
        return false;
    }
    // Pooled bursts carry the prefab's audio source. A prefab without one would give null here,
    // and the caller dereferences the result.
    static engine::AudioSource* SoundOf(const engine::ParticleEffect& burst) {
        return burst.object().GetComponent<engine::AudioSource>();
    }

    // A pooled arrow in flight at `from` with `velocity`.
    game::ArrowInfo& Shoot(glm::vec3 from, glm::vec3 velocity) {
        // ResetMe comes before the position, body settings and Allow, so the values set here are
        // the ones the flight begins with.
        game::ArrowInfo& a = *arrows->GetArrow();
        a.object().SetActive(true);
        a.ResetMe();
        a.transform().SetPosition(from);
        a.rig->isKinematic = false;
        a.rig->useGravity = true;
        a.rig->SetVelocity(velocity);
        a.Allow = true;
        updates->RegisterArrowSlicedUpdate(&a);
        return a;
    }

    // Filled in by SetUp and not owned: the engine holds the objects behind these pointers.
    engine::Object* ground = nullptr;
    HitBursts* bursts = nullptr;
    ShockRings* rings = nullptr;
};

TEST_F(FeedbackStage, BurstsComeFromAFixedPoolThatIsSkippedWhenBusyAndRefilledAfterTheirLife) {
    // Taken before any spawn, to show later that a refused hit adds no child object either.
    const size_t children = bursts->object().children().size();
    ASSERT_EQ(bursts->bursts().size(), static_cast<size_t>(HitBursts::kPoolSize));
    EXPECT_TRUE(LiveBursts().empty()) << "the pool starts inactive";

    // No frame runs inside this loop, so no burst can finish and free its place before the pool is
    // full.
    for (int i = 0; i < HitBursts::kPoolSize; ++i) {
        const glm::vec3 at(static_cast<float>(i), kGround, 5.0f);
        ASSERT_TRUE(bursts->Spawn(at, {0, 1, 0}, std::nullopt, false)) << "hit " << i;
    }
    const auto live = LiveBursts();
    ASSERT_EQ(live.size(), static_cast<size_t>(HitBursts::kPoolSize)) << "every hit has its own burst";
    for (engine::ParticleEffect* b : live) {
        // Read before any frame has run, so the particles must already have been emitted inside
        // Spawn.
        EXPECT_EQ(b->particleCount(), static_cast<size_t>(kBurstCount)) << "all of a burst comes at once";
        for (const engine::Particle& p : b->particles())
            EXPECT_LT(glm::distance(p.position, b->transform().position()), 0.5f);
    }

    EXPECT_FALSE(bursts->Spawn({0, kGround, 0}, {0, 1, 0}, std::nullopt, false));
    EXPECT_EQ(bursts->skipped(), 1);
    EXPECT_EQ(bursts->bursts().size(), static_cast<size_t>(HitBursts::kPoolSize)) << "the pool never grows";
    EXPECT_EQ(bursts->object().children().size(), children);

    RunFor(0.5);
    EXPECT_TRUE(LiveBursts().empty()) << "each burst goes back after its life";
    EXPECT_TRUE(bursts->Spawn({0, kGround, 0}, {0, 1, 0}, std::nullopt, false));
    // Still 1: a spawn that succeeds adds nothing to the count, and the refill does not clear it.
    EXPECT_EQ(bursts->skipped(), 1);
}

TEST_F(FeedbackStage, ABurstDrawsNothingFromTheGamesStreamAndEmitsNothingLater) {
    // A copy of the generator, taken before the spawns. If they leave the game's stream alone,
    // both give the same next number; one stray draw would put them out of step, and with a range
    // of 2^30 a chance match is very unlikely.
    engine::Random expected = engine.random();
    for (int i = 0; i < 6; ++i)
        bursts->Spawn({0, kGround, 2.0f * static_cast<float>(i)}, {0, 1, 0}, {}, false);
    EXPECT_EQ(engine.random().Range(0, 1 << 30), expected.Range(0, 1 << 30))
        << "a burst's scatter must not shift the game's spawns, fuses and spreads";

    const auto live = LiveBursts();
    ASSERT_EQ(live.size(), 6u);
    // All five particles live for at least 0.1 s, while a rate of 40 a second would add one every
    // 0.025 s. A leak would therefore show as a sixth particle before the first one dies.
    for (int frame = 0; frame < 15; ++frame) {
        engine.RunFrame();
        for (engine::ParticleEffect* b : live)
            EXPECT_LE(b->particleCount(), static_cast<size_t>(kBurstCount))
                << "the prefab's rate and later burst stay off";
    }
}

TEST_F(FeedbackStage, ABurstTakesTheTintItIsGivenAndKeepsThePrefabsAlphas) {
    ASSERT_TRUE(bursts->Spawn({0, kGround, 0}, {0, 1, 0}, glm::vec3(0.2f, 0.4f, 0.6f), false));
    ASSERT_TRUE(bursts->Spawn({1, kGround, 0}, {0, 1, 0}, std::nullopt, false));
    // The indexes below rely on the first spawn taking the earlier pool entry, because the list
    // follows pool order.
    const auto live = LiveBursts();
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0]->startColor, glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));
    EXPECT_EQ(live[0]->endColor.a, 0.0f);
    EXPECT_EQ(live[1]->startColor, glm::vec4(0.9f, 0.9f, 0.9f, 1.0f)) << "untinted: the prefab's own colour";
}

// Dust must read against the ground it comes from, light or dark.
TEST(HitBurstDust, StandsOutFromItsSurface) {
    // Rec. 601 luma weights. Grass comes to about 0.56, so its dust has to be darker than 0.36 or
    // lighter than 0.76.
    const auto luma = [](glm::vec3 c) { return glm::dot(c, glm::vec3(0.299f, 0.587f, 0.114f)); };
    const struct {
        const char* name;
        glm::vec3 surface;
    } cases[] = {
        {"sand", {0.85f, 0.77f, 0.54f}},  {"grass", {0.42f, 0.68f, 0.29f}},
        {"stone", {0.61f, 0.59f, 0.56f}}, {"wood", {0.6f, 0.42f, 0.25f}},
        {"snow", {1.0f, 1.0f, 1.0f}},     {"dark roof", {0.3f, 0.1f, 0.08f}},
        {"black", {0.0f, 0.0f, 0.0f}},    {"out of range", {3.0f, -1.0f, 0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const glm::vec3 dust = game::DustOf(c.surface);
        // Dust is compared with the colour as it can be shown: (3, -1, 0.5) becomes (1, 0, 0.5),
        // with a luma of about 0.36.
        const glm::vec3 surface = glm::clamp(c.surface, glm::vec3(0.0f), glm::vec3(1.0f));
        EXPECT_GT(std::abs(luma(dust) - luma(surface)), 0.2f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(dust[i], 0.0f);
            EXPECT_LE(dust[i], 1.0f);
        }
    }
}

// Where a falling arrow lands decides whether it bursts, in what colour and with what sound.
TEST_F(FeedbackStage, AnArrowsFirstStrikeShowsOneBurstWhereItLands) {
    struct Case {
        const char* name;
        const char* tag;  // of a trigger box in the arrow's way; nullptr for the bare ground
        int layer;        // of that box
        glm::vec3 tint;   // the burst's colour
        bool sound;       // the burst sounds (nothing else sounds that hit)
    };
    // Worked out with the game's own DustOf, so this test checks which surface colour reaches the
    // burst, while the dust test above checks the contrast.
    const glm::vec3 ground3 = game::DustOf(glm::vec3(kGroundColor));
    // Compared exactly with the burst's colour, so a change to the enemy tint in the game has to
    // be repeated here.
    const glm::vec3 enemyTint(0.55f, 0.06f, 0.05f);
    const Case cases[] = {
        {"bare ground", nullptr, 0, ground3, true},
        {"a live enemy", "Enemy", kEnemyLayer, enemyTint, false},
        // Triggers that are no strike: the arrow flies on to the ground.
        {"a dead enemy, passed through", "Un", kEnemyLayer, ground3, true},
        {"a trigger on another layer", "Water", 4, ground3, true},
    };
    // Each case gets its own lane: x is -6, 0, 6 and 12, all over the ground box.
    float x = -12.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x += 6.0f;
        engine::Object* box = nullptr;
        if (c.tag) {
            box = &engine.CreateObject(std::string("Box ") + c.name);
            box->tag = c.tag;
            box->layer = c.layer;
            // The box fills the space from 1 to 2 above the ground, so an arrow dropped from 4
            // above must meet it before it can land.
            box->transform().localPosition = {x, kGround + 1.5f, 10};
            box->AddComponent<engine::BoxCollider>().isTrigger = true;
        }
        // Straight down at 10 a second, the 4 units to the ground take at most 0.4 s, well inside
        // the 1 s limit below.
        game::ArrowInfo& arrow = Shoot({x, kGround + 4.0f, 10}, {0, -10, 0});
        ASSERT_FALSE(arrow.struck());
        const double until = engine.time().now + 1.0;
        while (!arrow.struck() && engine.time().now < until) engine.RunFrame();
        ASSERT_TRUE(arrow.struck());
        // It lands a moment later (or lies there on): no second burst comes of that.
        RunFor(0.08);
        // At 0.08 s after the strike, the 0.1 s clip and the shortest particle life are not over
        // yet. A longer wait could find the burst silent or already gone.
        const auto live = LiveBursts();
        // Nothing else strikes in the stage, so the live bursts are this arrow's.
        ASSERT_EQ(live.size(), 1u) << "one burst for the first strike, none for what follows";
        const engine::ParticleEffect& b = *live.front();
        EXPECT_EQ(glm::vec3(b.startColor), c.tint);
        // The tolerance of 1 allows heights from 0.5 to 2.5 above the ground, which still rules
        // out a burst on the ground itself.
        if (c.tag && c.layer == kEnemyLayer && std::string(c.tag) == "Enemy")
            EXPECT_NEAR(b.transform().position().y, kGround + 1.5f, 1.0f) << "at the enemy, above the ground";
        else
            EXPECT_NEAR(b.transform().position().y, kGround, 0.15f) << "on the ground's top";
        EXPECT_EQ(SoundOf(b)->isPlaying(), c.sound);
        // The next one needs the pool's room back.
        RunFor(0.5);
        ASSERT_TRUE(LiveBursts().empty());
        if (box) engine.Destroy(*box);
        arrow.ResetMe();
        EXPECT_FALSE(arrow.struck()) << "a new flight strikes anew";
        arrow.object().SetActive(false);
    }
}

TEST_F(FeedbackStage, AGrenadeBlastLaysAShockRingThatGrowsFadesAndGoes) {
    struct Case {
        const char* name;
        float height;  // of the grenade above the ground's top
        float ringY;
    };
    // From 1 above, the ring is laid on the ground; from 8 above, the ground is too far and the
    // ring stays at the grenade's height. Both are raised by kLift.
    const Case cases[] = {
        {"just above the ground", 1.0f, kGround + ShockRings::kLift},
        {"high up, out of reach", 8.0f, kGround + 8.0f + ShockRings::kLift},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game::GrenadeInfo& g = *grenades->GetGrenade();
        g.object().SetActive(true);
        g.ResetMe();
        g.transform().SetPosition({3, kGround + c.height, 12});
        grenades->GrenadeDetonate(g, 0.0f);
        // The ring is awaited over frames, as the blast need not happen within the GrenadeDetonate
        // call.
        ASSERT_TRUE(RunUntilRing(2.0));
        const auto live = LiveRings();
        ASSERT_EQ(live.size(), 1u);
        engine::MeshRenderer& ring = *live.front();
        const glm::vec3 at = ring.transform().position();
        EXPECT_NEAR(at.x, 3.0f, 1e-3f);
        EXPECT_NEAR(at.z, 12.0f, 1e-3f);
        EXPECT_NEAR(at.y, c.ringY, 0.05f);

        // The scale serves as the radius. The ring may have grown and faded a little by the time
        // it is first seen, hence the loose bounds.
        float lastRadius = ring.transform().localScale.x, lastAlpha = ring.DrawMaterial().color.a;
        EXPECT_NEAR(lastRadius, rings->StartRadius, 0.5f);
        EXPECT_LE(lastAlpha, 0.8f);
        EXPECT_GT(lastAlpha, 0.5f);
        double seconds = 0.0;
        while (ring.object().activeSelf() && seconds < 2.0) {
            engine.RunFrame();
            // Added before the check for the ring's end, so the frame in which it goes is counted
            // in its lifetime. The break then keeps a ring that is already put back out of the
            // growth and fade checks.
            seconds += engine.time().delta;
            if (!ring.object().activeSelf()) break;
            EXPECT_GT(ring.transform().localScale.x, lastRadius) << "at " << seconds << " s";
            EXPECT_LT(ring.DrawMaterial().color.a, lastAlpha) << "at " << seconds << " s";
            lastRadius = ring.transform().localScale.x;
            lastAlpha = ring.DrawMaterial().color.a;
        }
        EXPECT_FALSE(ring.object().activeSelf());
        EXPECT_NEAR(seconds, rings->Seconds, 0.05) << "gone after its time";
        // The last radius was read a frame before the ring went, so it may fall short of
        // EndRadius; a tenth is allowed for that.
        EXPECT_GT(lastRadius, rings->EndRadius * 0.9f);
        RunFor(0.6);  // the grenade itself goes back
    }
}

TEST_F(FeedbackStage, RingsComeFromAFixedPoolThatIsSkippedWhenBusy) {
    for (int i = 0; i < ShockRings::kPoolSize; ++i)
        ASSERT_TRUE(rings->Spawn({static_cast<float>(i), kGround + 1.0f, 10.0f}));
    EXPECT_FALSE(rings->Spawn({0, kGround + 1.0f, 10.0f}));
    EXPECT_EQ(rings->skipped(), 1);
    EXPECT_EQ(rings->rings().size(), static_cast<size_t>(ShockRings::kPoolSize));
    // The rings were all spawned on the same frame, so one lifetime and a small margin frees the
    // whole pool.
    RunFor(rings->Seconds + 0.05);
    EXPECT_TRUE(LiveRings().empty());
    EXPECT_TRUE(rings->Spawn({0, kGround + 1.0f, 10.0f}));
}

TEST_F(FeedbackStage, APoolResetPutsLiveEffectsBack) {
    ASSERT_TRUE(bursts->Spawn({0, kGround, 0}, {0, 1, 0}, std::nullopt, false));
    ASSERT_TRUE(rings->Spawn({0, kGround + 1.0f, 10.0f}));
    // No frame runs between the spawns and the checks, so only these two resets can have put the
    // effects back.
    arrows->ResetArrows();
    grenades->ResetGrenades();
    EXPECT_TRUE(LiveBursts().empty());
    EXPECT_TRUE(LiveRings().empty());
    EXPECT_TRUE(bursts->Spawn({0, kGround, 0}, {0, 1, 0}, std::nullopt, false));
}

}  // namespace
}  // namespace weapons_test
