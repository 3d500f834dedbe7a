/*
 * Tests what happens when bodies enter water: a splash effect is taken from a ring of thirty, a
 * sound from a ring of twenty-five, and an arrow is stopped. One fixture builds a small stage by
 * hand, drops tagged bodies into a trigger volume and runs frames until the handler's cursor
 * moves; the other repeats the checks in the authored game scene, across its levels and reloads.
 * The cursor links the steps: its value before an entry is the index of the splash that entry will
 * get. A live splash hangs under the GameKeys object and an idle one under the handler, so the
 * tests tell them apart by parent. The handler is reached through a static instance, which the
 * small stage has to clear after each test.
 */
#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/media/audio_clip.h"
#include "engine/media/audio_source.h"
#include "engine/media/particle_effect.h"
#include "engine/media/renderer.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/store/memory_store.h"
#include "game/analytics/run_summary.h"
#include "game/environment/water_handler.h"
#include "game/environment/water_trigger.h"
#include "game/flow/game_constraints.h"
#include "game/flow/game_keys.h"
#include "game/flow/update_manager.h"
#include "game/interface/sounds_manager.h"
#include "game/levels/level_manager.h"
#include "game/weapons/arrow_info.h"
#include "game/weapons/arrows_manager.h"
#include "game/weapons/nuke_info.h"
#include "game/weapons/nuke_manager.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace {

// In world space splashes land at -1 + 0.5 = -0.5, while the volume's top is at 0. The gap lets a
// test tell this configured height from the collider's real surface.
constexpr float kSurface = 0.5f;  // the water's Y, a local height under the GameKeys object
const glm::vec3 kKeysAt(4.0f, -1.0f, 2.0f);

// A water body 20 x 2 x 20 whose top is at world height 0, the splash pool, the GameKeys object
// (placed off the origin, so local and world heights differ) and the sounds.
class WaterStage : public ::testing::Test {
  protected:
    // Builds the stage in dependency order: the keys object, sounds and splash handler exist
    // before the water, and no body is dropped until a test does so. Both cursors therefore start
    // at zero in each test.
    void SetUp() override {
        engine.SetStore(&store);
        engine.services().Set(summary);
        engine::Object& keysObject = engine.CreateObject("GameKeys");
        keysObject.transform().localPosition = kKeysAt;
        keysObject.AddComponent<game::GameKeys>();
        engine.CreateObject("UpdateManager").AddComponent<game::UpdateManager>();
        sounds = &engine.CreateObject("Sounds").AddComponent<game::SoundsManager>();
        // 44100 samples at 22050 per second outlast the half-second runs below, so a source
        // started early in a run is still playing when SourcesPlaying counts it.
        splashClip =
            std::make_shared<engine::AudioClip>(22050, std::vector<float>(44100, 0.1f));  // two seconds
        sounds->ThingsFallOnWaterSounds = {splashClip};

        // The template is created outside the engine and owned by the fixture. With no looping and
        // no steady rate, its single burst of 10 at time zero is all that a splash emits.
        splashPrefab = std::make_unique<engine::Object>("SplashPrefab");
        auto& effect = splashPrefab->AddComponent<engine::ParticleEffect>();
        effect.looping = false;
        effect.rateOverTime = 0.0f;
        effect.bursts = {{0.0f, 10}};

        root = &engine.CreateObject("PersistentRoot");
        handler = MakeHandler(*root);

        water = &engine.CreateObject("Water");
        water->tag = "Water";
        // Centre -1 plus half of the height 2 puts the top at 0; the sides reach 10 units from the
        // origin along x and z, so test bodies must be dropped within that range.
        water->transform().localPosition = {0, -1, 0};
        water->transform().localScale = {20, 2, 20};
        water->AddComponent<engine::BoxCollider>().isTrigger = true;
        trigger = &water->AddComponent<game::WaterTrigger>();
        trigger->Y = kSurface;
        engine.RunFrame();
    }
    void TearDown() override {
        // The instance is static and outlives this fixture's engine, so a pointer left here would
        // dangle into the next test. It is cleared only when it still refers to this stage's
        // handler.
        if (game::WaterHandler::instance == handler) game::WaterHandler::instance = nullptr;
    }

    // Creates a handler under the parent and returns it, or null if the component removed itself
    // while waking. A caller must be ready for null when the store says that a handler already
    // exists.
    game::WaterHandler* MakeHandler(engine::Object& parent) {
        engine::Object& o = engine.CreateObject("Splashes", &parent);
        // The object stays inactive while the prefab is assigned, because the handler builds its
        // pool on waking and needs the prefab by then.
        o.SetActive(false);
        auto& h = o.AddComponent<game::WaterHandler>();
        h.WaterSplashPrefab = splashPrefab->GetComponent<engine::ParticleEffect>();
        o.SetActive(true);
        // Looked up again instead of returning the earlier reference, which is no longer valid if
        // waking removed the component.
        return o.GetComponent<game::WaterHandler>();
    }

    // A falling body at `at` with a small sphere collider and the given tag.
    engine::Object& Drop(const char* tag, glm::vec3 at) {
        // The sphere's radius of 0.2 means that a body dropped at height 0.4 starts with its
        // underside 0.2 above the water, so it enters by falling and not by being created inside.
        engine::Object& o = engine.CreateObject(tag);
        o.tag = tag;
        o.transform().localPosition = at;
        o.AddComponent<engine::RigidBody>();
        o.AddComponent<engine::SphereCollider>().radius = 0.2f;
        return o;
    }
    // Wires by hand the references that the water uses to stop an arrow: body, collider and mesh.
    // Allow is set last and marks the arrow as flying, which the water must turn off.
    game::ArrowInfo& DropArrow(glm::vec3 at) {
        engine::Object& o = Drop("Arrow", at);
        auto& arrow = o.AddComponent<game::ArrowInfo>();
        arrow.rig = o.GetComponent<engine::RigidBody>();
        arrow.col_ = o.GetComponent<engine::SphereCollider>();
        arrow.Mesh_ = &o.AddComponent<engine::MeshRenderer>();
        arrow.Allow = true;
        return arrow;
    }
    void RunFor(double seconds) {
        // The tiny allowance keeps rounding in the summed frame times from adding one extra frame
        // at the end.
        const double until = engine.time().now + seconds - 1e-9;
        while (engine.time().now < until) engine.RunFrame();
    }

    // Runs until the next splash is handed out.
    bool RunUntilSplash(double seconds = 2.0) {
        // The cursor wraps from 29 to 0, so the loop tests for a changed value and not a larger
        // one. On timeout the result is false and the frames already run stay run.
        const int before = handler->nextSplashIndex();
        const double until = engine.time().now + seconds;
        while (handler->nextSplashIndex() == before) {
            if (engine.time().now >= until) return false;
            engine.RunFrame();
        }
        return true;
    }
    // The splashes that went live: they hang under the GameKeys object.
    std::vector<engine::ParticleEffect*> UnderKeys() const {
        std::vector<engine::ParticleEffect*> out;
        // Empty references are skipped before the parent is compared. The GameKeys instance itself
        // must exist, since it is dereferenced without a check.
        for (const auto& s : handler->splashes())
            if (s && s->object().parent() == &game::GameKeys::instance->object()) out.push_back(s.Get());
        return out;
    }
    int SourcesPlaying() const {
        int n = 0;
        // Adds one for each source that exists, is playing and holds the splash clip; a source
        // playing another clip is not counted.
        for (const auto& s : trigger->sources()) n += s && s->isPlaying() && s->clip == splashClip;
        return n;
    }
    int64_t SplashesCounted() const {
        const nlohmann::json totals = summary->ToJson(engine.time().now)["totals"];
        // The counter may be absent from the totals until something is counted, so a missing key
        // reads as zero.
        return totals.value("splashes", int64_t{0});
    }

    engine::Engine engine;
    engine::MemoryStore store;
    // Shared with the engine's services, so the fixture can read the totals that the game code
    // writes during a run.
    std::shared_ptr<game::RunSummary> summary = std::make_shared<game::RunSummary>();
    std::unique_ptr<engine::Object> splashPrefab;
    std::shared_ptr<engine::AudioClip> splashClip;
    game::SoundsManager* sounds = nullptr;
    engine::Object* root = nullptr;
    engine::Object* water = nullptr;
    game::WaterHandler* handler = nullptr;
    game::WaterTrigger* trigger = nullptr;
};

// The sets catch a pool that holds the same object twice, which a check of the list's size alone
// would let through.
TEST_F(WaterStage, TheHandlerBuildsThirtyIdleSplashesAndTheWaterItsOwnTwentyFiveSources) {
    ASSERT_EQ(game::WaterHandler::instance, handler);
    ASSERT_EQ(handler->splashes().size(), 30u);
    std::set<const engine::Object*> distinct;
    for (const auto& s : handler->splashes()) {
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->object().activeSelf());
        EXPECT_EQ(s->object().parent(), &handler->object());
        distinct.insert(&s->object());
    }
    EXPECT_EQ(distinct.size(), 30u);

    std::set<const engine::AudioSource*> sources;
    for (const auto& s : trigger->sources()) {
        ASSERT_TRUE(s);
        EXPECT_EQ(s->object().parent(), water);
        EXPECT_FALSE(s->playOnWake);
        EXPECT_FLOAT_EQ(s->volume, 0.5f);
        sources.insert(s.Get());
    }
    EXPECT_EQ(sources.size(), 25u);
    EXPECT_EQ(SourcesPlaying(), 0);
}

// Follows one arrow from above the surface until it is frozen and hidden, then checks the splash's
// place, size, direction, sound and count.
TEST_F(WaterStage, AnArrowFallingInIsStoppedAndSplashesWhereItEntered) {
    game::ArrowInfo& arrow = DropArrow({3, 1, -2});
    ASSERT_TRUE(RunUntilSplash());
    EXPECT_FALSE(arrow.Allow);
    EXPECT_TRUE(arrow.rig->isKinematic);
    EXPECT_FALSE(arrow.rig->useGravity);
    EXPECT_FALSE(arrow.col_->enabled());
    EXPECT_FALSE(arrow.Mesh_->enabled());
    EXPECT_TRUE(arrow.object().activeSelf()) << "the arrow stays where it died";
    // Recorded after the entry and compared exactly half a second later: a kinematic body without
    // gravity must not drift at all.
    const glm::vec3 diedAt = arrow.transform().position();
    RunFor(0.5);
    EXPECT_EQ(arrow.transform().position(), diedAt);

    const std::vector<engine::ParticleEffect*> live = UnderKeys();
    ASSERT_EQ(live.size(), 1u);
    engine::ParticleEffect& splash = *live[0];
    EXPECT_TRUE(splash.object().activeSelf());
    EXPECT_TRUE(splash.IsAlive());
    const engine::Transform& t = splash.transform();
    EXPECT_FLOAT_EQ(t.localPosition.y, kSurface) << "a local height under the GameKeys object";
    // The parent sits at y = -1, so a local 0.5 becomes -0.5 in the world. Code that wrote the
    // height as a world position would fail one of these two checks.
    EXPECT_NEAR(t.position().y, kKeysAt.y + kSurface, 1e-5f);
    EXPECT_NEAR(t.position().x, diedAt.x, 1e-4f);
    EXPECT_NEAR(t.position().z, diedAt.z, 1e-4f);
    EXPECT_EQ(t.localScale, glm::vec3(25.0f));
    const glm::quat expected = glm::quat(glm::radians(glm::vec3(-90, 0, 0)));
    // A quaternion and its negative describe the same rotation, so the absolute dot product is
    // compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(t.localRotation, expected)), 1.0f, 1e-5f);
    // Turning the forward axis (0, 0, 1) by -90 degrees about x gives (0, 1, 0), which is straight
    // up.
    EXPECT_GT(t.forward().y, 0.999f) << "the effect sprays upwards";
    EXPECT_EQ(SourcesPlaying(), 1);
    // Sources are built with volume 0.5, and playing the splash brings it to 0.25. Index 0 is
    // right because this is the stage's first entry.
    EXPECT_FLOAT_EQ(trigger->sources()[0]->volume, 0.25f);
    EXPECT_EQ(SplashesCounted(), 1);
}

// The tag alone must not be enough to stop a body: without an ArrowInfo there is nothing to switch
// off, so it keeps falling, still splashes, and no failure is recorded.
TEST_F(WaterStage, AnArrowWithoutItsComponentOnlySplashes) {
    engine::Object& bare = Drop("Arrow", {0, 1, 0});
    ASSERT_TRUE(RunUntilSplash());
    engine::RigidBody& body = *bare.GetComponent<engine::RigidBody>();
    EXPECT_FALSE(body.isKinematic);
    EXPECT_TRUE(body.useGravity);
    EXPECT_TRUE(bare.GetComponent<engine::SphereCollider>()->enabled());
    EXPECT_EQ(UnderKeys().size(), 1u);
    EXPECT_EQ(engine.failureCount(), 0u);
}

TEST_F(WaterStage, EverythingThatEntersSplashesAndOnlyTheNukeSplashesLarge) {
    const struct {
        const char* tag;
        float scale;
    } cases[] = {
        {"Nuke", 125.0f}, {"Enemy", 25.0f}, {"Untagged", 25.0f}, {"Grenade", 25.0f}, {"Sword", 25.0f}};
    for (const auto& c : cases) {
        // Read before the drop, because the cursor names the splash that will be handed out next.
        // Five cases use indices 0 to 4, so the ring does not wrap here.
        const int before = handler->nextSplashIndex();
        Drop(c.tag, {0, 0.5f, 5});
        ASSERT_TRUE(RunUntilSplash()) << c.tag;
        const engine::ParticleEffect& splash = *handler->splashes()[static_cast<size_t>(before)];
        EXPECT_EQ(splash.transform().localScale, glm::vec3(c.scale)) << c.tag;
        EXPECT_EQ(splash.object().parent(), &game::GameKeys::instance->object()) << c.tag;
    }
}

TEST_F(WaterStage, TenFragmentsEnteringTogetherGiveTenSplashesAndTenSounds) {
    // The bodies span x from -6 to -6 + 1.3 * 9 = 5.7, inside the water's edge at 10. A spacing of
    // 1.3 against a diameter of 0.4 keeps them from touching and pushing each other.
    std::vector<engine::Object*> fragments;
    for (int i = 0; i < 10; ++i)
        fragments.push_back(&Drop("Untagged", {-6.0f + 1.3f * static_cast<float>(i), 0.4f, 1.0f}));
    RunFor(0.5);
    EXPECT_EQ(handler->nextSplashIndex(), 10);
    EXPECT_EQ(trigger->nextSourceIndex(), 10);
    EXPECT_EQ(SourcesPlaying(), 10) << "every splash has its own source";
    EXPECT_EQ(SplashesCounted(), 10);
    std::set<float> xs;
    // Positions are rounded to tenths, so neighbours 1.3 apart differ by about 13 and small
    // physical drift cannot merge or split them.
    for (engine::ParticleEffect* s : UnderKeys()) xs.insert(std::round(s->transform().position().x * 10.0f));
    EXPECT_EQ(xs.size(), 10u) << "each splash sits where its fragment fell in";
}

TEST_F(WaterStage, TheThirtyFirstSplashTakesTheFirstAgainAndTheTwentySixthSoundTheFirstSource) {
    engine::Object& visitor = Drop("Untagged", {0, 10, 0});
    // Kinematic at height 10, the visitor never falls in by itself; entries come only from the
    // direct TriggerEnter calls, which makes their number exact.
    visitor.GetComponent<engine::RigidBody>()->isKinematic = true;
    engine::Collider& col = *visitor.GetComponent<engine::SphereCollider>();
    engine::ParticleEffect* first = handler->splashes()[0].Get();
    // Thirty entries bring the splash cursor to 30 mod 30 = 0 and the source cursor to 30 mod 25 =
    // 5, so the two rings wrap independently.
    for (int i = 0; i < 30; ++i) trigger->TriggerEnter(col);
    EXPECT_EQ(handler->nextSplashIndex(), 0);
    EXPECT_EQ(trigger->nextSourceIndex(), 5);
    // The first splash has been parked elsewhere meanwhile; the next entry fetches it from there.
    engine::Object& elsewhere = engine.CreateObject("Elsewhere");
    first->object().SetParent(&elsewhere, true);
    // The new x and z show that the reused splash is moved to the latest entry and does not keep
    // its earlier place.
    visitor.transform().localPosition = {7, 10, -3};
    trigger->TriggerEnter(col);
    EXPECT_EQ(handler->nextSplashIndex(), 1);
    EXPECT_EQ(first->object().parent(), &game::GameKeys::instance->object());
    EXPECT_NEAR(first->transform().position().x, 7.0f, 1e-4f);
    EXPECT_NEAR(first->transform().position().z, -3.0f, 1e-4f);
    EXPECT_EQ(trigger->nextSourceIndex(), 6);
    EXPECT_EQ(SourcesPlaying(), 25) << "a full ring: the oldest source was cut off and played again";
}

TEST_F(WaterStage, ResetParksEverySplashUnderTheHandler) {
    for (int i = 0; i < 3; ++i) Drop("Untagged", {-4.0f + 4.0f * static_cast<float>(i), 0.4f, 0});
    RunFor(0.5);
    ASSERT_EQ(UnderKeys().size(), 3u);
    // Calling the splashes back must both reparent and deactivate them. The loop below covers the
    // whole pool, including the 27 that were never used.
    handler->ResetEveryThing();
    EXPECT_TRUE(UnderKeys().empty());
    for (const auto& s : handler->splashes()) {
        EXPECT_EQ(s->object().parent(), &handler->object());
        EXPECT_FALSE(s->object().activeSelf());
    }
}

TEST_F(WaterStage, ACopyWakingAfterAReloadRemovesItselfAndBuildsNoPool) {
    // This stored flag tells a waking handler that one already survives from an earlier load, so
    // it must be set before the copy is made.
    store.SetInt(game::GameConstraints::DontDestroyCheck, 1);
    engine::Object& again = engine.CreateObject("Again");
    game::WaterHandler* copy = MakeHandler(again);
    EXPECT_EQ(copy, nullptr) << "the copy removed itself as it woke";
    EXPECT_EQ(game::WaterHandler::instance, handler);
    // The object that carried the copy is still there without its component; having no children
    // proves that no splash was created before the removal.
    EXPECT_TRUE(again.children()[0]->children().empty());
}

TEST_F(WaterStage, AnEntryWithoutAHandlerFailsClearlyAndMakesNoSound) {
    engine.Destroy(*handler);
    // A frame has to pass for the destruction to take effect and the static instance to be
    // cleared.
    engine.RunFrame();
    ASSERT_EQ(game::WaterHandler::instance, nullptr);
    // The old pointer must not be used again. With null here, TearDown compares null with null and
    // does no harm.
    handler = nullptr;
    Drop("Untagged", {0, 0.4f, 0});
    RunFor(0.5);
    EXPECT_GT(engine.failureCount(), 0u);
    // An unmoved source cursor shows that the splash is requested before a sound is taken, so a
    // failed request leaves the sound ring untouched.
    EXPECT_EQ(trigger->nextSourceIndex(), 0);
}

// The authored gameplay scene: the handler of the first load is the one that serves every later
// play, and the reload path calls its splashes back before the scene under them goes.
class WaterInTheGameplayScene : public testing_support::GameplaySceneFixture {};

TEST_F(WaterInTheGameplayScene, TheFirstHandlerSurvivesRetriesAndGetsItsSplashesBack) {
    StartGame();
    game::WaterHandler& first = Only<game::WaterHandler>();
    EXPECT_EQ(game::WaterHandler::instance, &first);
    EXPECT_TRUE(engine.IsSurvivor(first.object()));
    ASSERT_EQ(first.splashes().size(), 30u);
    // References copied before the reload, so the later comparison proves that the same objects
    // survived and not merely that thirty exist again.
    const std::vector<engine::Ref<engine::ParticleEffect>> pool = first.splashes();

    // Two splashes go live under the scene's GameKeys object, as water entries leave them.
    for (int i = 0; i < 2; ++i) {
        // Each call moves the cursor on by one, which is why it must read 2 after the reload.
        engine::ParticleEffect& s = first.GetWaterSplash();
        s.object().SetActive(true);
        s.object().SetParent(&Keys().object(), true);
    }
    Retry();
    EXPECT_EQ(&Only<game::WaterHandler>(), &first) << "the reloaded copy removed itself";
    EXPECT_EQ(game::WaterHandler::instance, &first);
    ASSERT_EQ(first.splashes().size(), 30u);
    for (size_t i = 0; i < pool.size(); ++i) {
        ASSERT_TRUE(first.splashes()[i]) << "splash " << i << " went with the old scene";
        EXPECT_EQ(first.splashes()[i].Get(), pool[i].Get());
        EXPECT_EQ(first.splashes()[i]->object().parent(), &first.object());
        EXPECT_FALSE(first.splashes()[i]->object().activeSelf());
    }
    EXPECT_EQ(first.nextSplashIndex(), 2) << "the cursor goes on";
    Retry();
    EXPECT_EQ(&Only<game::WaterHandler>(), &first);
    EXPECT_EQ(engine.failureCount(), 0u);
}

// Every water body of the authored levels, live in the game: a "Water" trigger volume whose
// splashes land on its surface, with "Water" under it for a downward probe whether or not the
// probe sees trigger volumes.
TEST_F(WaterInTheGameplayScene, TheAuthoredWaterBodiesCatchWhatFallsInAndSplashOnTheirSurface) {
    StartGame();
    const size_t levels = Only<game::LevelManager>().Levels.size();
    for (size_t level = 0; level < levels; ++level) {
        // The choice is registered before Retry because the reload is what opens the chosen level.
        engine.services().Set(
            std::make_shared<game::LevelChoice>(game::LevelChoice{static_cast<int>(level)}));
        Retry();
        SetAsideTheLevelsEnemies();
        for (game::WaterTrigger* water : engine.FindAll<game::WaterTrigger>()) {
            SCOPED_TRACE(Level().LevelName + ": " + water->object().Path());
            engine::Object& body = water->object();
            EXPECT_EQ(body.tag, "Water");
            auto* volume = body.GetComponent<engine::BoxCollider>();
            ASSERT_NE(volume, nullptr);
            EXPECT_TRUE(volume->isTrigger);
            const glm::vec3 centre = body.transform().position();
            const glm::vec3 size = body.transform().lossyScale();
            // The authored Y is local to the GameKeys object, so that object's height is added
            // before it is compared with the top of the volume.
            EXPECT_NEAR(centre.y + size.y / 2, water->Y + Keys().transform().position().y, 0.01f)
                << "splashes sit on the top of the volume";
            for (bool triggers : {false, true}) {
                // The ray starts 30 above the centre and runs 100 down. The first hit has to be
                // water in both passes, so something tagged "Water" must be solid, not just a
                // trigger.
                const auto hit = engine.physics().Raycast(centre + glm::vec3(0, 30, 0), {0, -1, 0}, 100.0f,
                                                          engine::kAllLayers, triggers);
                ASSERT_TRUE(hit.has_value());
                EXPECT_EQ(hit->collider->object().tag, "Water")
                    << (triggers ? "with" : "without") << " triggers";
            }
            // Something falls in at a corner of the body.
            game::WaterHandler& handler = Only<game::WaterHandler>();
            const int before = handler.nextSplashIndex();
            // An offset of 0.3 of the full size is 60 percent of the way from centre to edge: off
            // centre enough to show that the splash follows the body, yet still over the water.
            const glm::vec3 at = centre + glm::vec3(size.x * 0.3f, size.y / 2 + 2.0f, -size.z * 0.3f);
            engine::Object& stone = engine.CreateObject("falling");
            stone.transform().localPosition = at;
            stone.AddComponent<engine::RigidBody>();
            stone.AddComponent<engine::SphereCollider>().radius = 0.3f;
            ASSERT_TRUE(RunUntil([&] { return handler.nextSplashIndex() != before; }, 2.0));
            const engine::Transform& splash = handler.splashes()[static_cast<size_t>(before)]->transform();
            EXPECT_NEAR(splash.position().y, centre.y + size.y / 2, 0.01f);
            EXPECT_NEAR(splash.position().x, at.x, 0.5f);
            EXPECT_NEAR(splash.position().z, at.z, 0.5f);
            // Removed before the next body of water is tried, so this stone cannot enter again and
            // move the cursor that the next wait watches.
            engine.Destroy(stone);
        }
    }
    EXPECT_EQ(engine.failureCount(), 0u);
}

// The game's own pooled arrow and nuke over an authored water body: the arrow dies where it goes
// in with an ordinary splash, and the nuke, moved down by hand to the level's nuke ground as its
// manager moves it, splashes five times as large.
TEST_F(WaterInTheGameplayScene, TheGamesArrowDiesInTheWaterAndItsNukeSplashesLarge) {
    StartGame();
    game::WaterTrigger* water = nullptr;
    const size_t levels = Only<game::LevelManager>().Levels.size();
    // The loop ends as soon as water is found, so that level stays loaded; another Retry would
    // invalidate the pointer.
    for (size_t level = 0; level < levels && !water; ++level) {
        engine.services().Set(
            std::make_shared<game::LevelChoice>(game::LevelChoice{static_cast<int>(level)}));
        Retry();
        const std::vector<game::WaterTrigger*> bodies = engine.FindAll<game::WaterTrigger>();
        if (!bodies.empty()) water = bodies.front();
    }
    ASSERT_NE(water, nullptr) << "no level has water";
    SetAsideTheLevelsEnemies();
    SCOPED_TRACE(Level().LevelName + ": " + water->object().Path());
    game::WaterHandler& handler = Only<game::WaterHandler>();
    const glm::vec3 centre = water->transform().position();
    const float top = centre.y + water->transform().lossyScale().y / 2;

    game::ArrowInfo& arrow = *Only<game::ArrowsManager>().GetArrow();
    arrow.object().SetActive(true);
    // Reset comes first, so that the position, velocity and flight state set below are not undone
    // by it.
    arrow.ResetMe();
    // Adding top - centre.y + 3 to the centre gives a start 3 units above the surface. The arrow
    // uses x + 2 and the nuke x - 2, which keeps their entries apart.
    arrow.transform().SetPosition(centre + glm::vec3(2, top - centre.y + 3, 0));
    arrow.transform().SetEulerAngles({90, 0, 0});
    arrow.rig->useGravity = true;
    arrow.rig->isKinematic = false;
    arrow.rig->SetVelocity({0, -20, 0});
    arrow.Allow = true;
    int cursor = handler.nextSplashIndex();
    ASSERT_TRUE(RunUntil([&] { return handler.nextSplashIndex() != cursor; }, 2.0))
        << "the arrow never splashed";
    RunFrames(2);
    EXPECT_FALSE(arrow.Allow) << "the arrow flies on in the water";
    EXPECT_TRUE(arrow.rig->isKinematic);
    EXPECT_GT(arrow.transform().position().y, top - 2.0f) << "it stops where it went in";
    EXPECT_EQ(handler.splashes()[static_cast<size_t>(cursor)]->transform().localScale, glm::vec3(25.0f));

    game::NukeInfo& nuke = *Only<game::NukeManager>().GetNuke();
    nuke.ResetMe();
    nuke.object().SetActive(true);
    nuke.transform().SetPosition(centre + glm::vec3(-2, 40, 0));
    nuke.transform().SetEulerAngles({90, 0, 0});
    const float ground = Level().NukeGroundHeight;
    // Read again because the arrow has already moved the cursor; the old value would end the wait
    // at once.
    cursor = handler.nextSplashIndex();
    ASSERT_TRUE(RunUntil(
        [&] {
            // The condition also drives the nuke: each evaluation lowers it by 1 unit, and the
            // maximum stops it at the ground height. If that height lay above the water, the
            // cursor would never move and the wait would time out.
            glm::vec3 p = nuke.transform().position();
            p.y = std::max(ground, p.y - 1.0f);
            nuke.transform().SetPosition(p);
            return handler.nextSplashIndex() != cursor;
        },
        2.0))
        << "the nuke reached the ground height without touching the water";
    const engine::Transform& splash = handler.splashes()[static_cast<size_t>(cursor)]->transform();
    EXPECT_EQ(splash.localScale, glm::vec3(125.0f));
    EXPECT_NEAR(splash.position().y, top, 0.01f);
    EXPECT_EQ(engine.failureCount(), 0u);
}

}  // namespace
