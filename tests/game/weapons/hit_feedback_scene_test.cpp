// The hit feedback in the authored game: its pools, and a fight with and without the effects ending
// the same way.
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "engine/media/audio_source.h"
#include "engine/media/particle_effect.h"
#include "engine/media/renderer.h"
#include "engine/physics/rigid_body.h"
#include "game/flow/update_manager.h"
#include "game/weapons/arrow_info.h"
#include "game/weapons/arrows_manager.h"
#include "game/weapons/grenade_info.h"
#include "game/weapons/grenade_manager.h"
#include "game/weapons/hit_burst.h"
#include "game/weapons/shock_ring.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace weapons_test {
namespace {

struct Outcome {
    int kills = 0;
    int coins = 0;
    int strikes = 0;          // arrows that struck something
    glm::vec3 enemies{0.0f};  // the sum of every enemy's place
    int burstFrames = 0;      // frames with a burst showing
    int ringFrames = 0;       // frames with a ring showing
    std::vector<int> draws;   // the game's next random number after each frame
};

// One seeded game, played for a few seconds by arrows dropped on the live enemies and grenades
// lit among them.
class Fight : public testing_support::GameplaySceneFixture {
  public:
    void TestBody() override {}

    Outcome Play(bool feedback) {
        Outcome out;
        StartGame();
        if (!feedback) {
            // The pools stay built; only their effects are gone. Gone before play starts, so both
            // runs start the fight on the same frame.
            engine.Destroy(Only<game::HitBursts>());
            engine.Destroy(Only<game::ShockRings>());
        }
        TapToStart();
        game::ArrowsManager& arrows = Only<game::ArrowsManager>();
        game::GrenadeManager& grenades = Only<game::GrenadeManager>();
        std::vector<game::ArrowInfo*> shot;
        for (int frame = 0; frame < 420; ++frame) {
            game::EnemyController* target = nullptr;
            for (game::EnemyController* e : Enemies())
                if (!e->dead && e->object().activeInHierarchy()) target = e;
            if (target) {
                const glm::vec3 at = target->transform().position() + glm::vec3(0, 1, 0);
                if (frame % 2 == 0) {
                    game::ArrowInfo& a = *arrows.GetArrow();
                    a.object().SetActive(true);
                    a.ResetMe();
                    const glm::vec3 from = at + glm::vec3(0, 6, -3);
                    a.transform().SetPosition(from);
                    a.rig->isKinematic = false;
                    a.rig->useGravity = true;
                    a.rig->SetVelocity(glm::normalize(at - from) * 25.0f);
                    a.Allow = true;
                    game::UpdateManager::instance()->RegisterArrowSlicedUpdate(&a);
                    shot.push_back(&a);
                }
                if (frame % 60 == 30) {
                    game::GrenadeInfo& g = *grenades.GetGrenade();
                    g.object().SetActive(true);
                    g.ResetMe();
                    g.transform().SetPosition(at + glm::vec3(2, 0, 0));
                    grenades.GrenadeDetonate(g, 0.0f);
                }
            }
            engine.RunFrame();
            engine::Random probe = engine.random();
            out.draws.push_back(probe.Range(0, 1 << 30));
            if (feedback) {
                for (const auto& b : Only<game::HitBursts>().bursts())
                    if (b->object().activeSelf()) {
                        ++out.burstFrames;
                        break;
                    }
                for (const auto& r : Only<game::ShockRings>().rings())
                    if (r->object().activeSelf()) {
                        ++out.ringFrames;
                        break;
                    }
            }
        }
        out.kills = Level().getcurrentkillcount();
        out.coins = Keys().GetCoins();
        for (game::ArrowInfo* a : shot) out.strikes += a->struck() ? 1 : 0;
        for (game::EnemyController* e : Enemies()) out.enemies += e->transform().position();
        EXPECT_EQ(engine.failureCount(), 0u);
        return out;
    }
};

TEST(HitFeedbackFight, TheEffectsChangeNothingOfHowAFightGoes) {
    Outcome with, without;
    {
        Fight fight;
        with = fight.Play(true);
    }
    {
        Fight fight;
        without = fight.Play(false);
    }
    ASSERT_GT(with.kills, 0) << "the fight kills enemies";
    ASSERT_GT(with.burstFrames, 0) << "arrows burst where they strike";
    ASSERT_GT(with.ringFrames, 0) << "grenades lay rings";
    ASSERT_EQ(with.draws.size(), without.draws.size());
    for (size_t i = 0; i < with.draws.size(); ++i)
        if (with.draws[i] != without.draws[i]) {
            ADD_FAILURE() << "the game's random numbers part on frame " << i << " of the fight";
            break;
        }
    EXPECT_EQ(with.kills, without.kills);
    EXPECT_EQ(with.coins, without.coins);
    EXPECT_EQ(with.strikes, without.strikes);
    EXPECT_EQ(with.enemies, without.enemies);
}

class HitFeedbackScene : public testing_support::GameplaySceneFixture {};

TEST_F(HitFeedbackScene, ThePoolsAreBuiltOnceAndTheirStrikesShareOneQuietClip) {
    StartGame();
    game::HitBursts& bursts = Only<game::HitBursts>();
    game::ShockRings& rings = Only<game::ShockRings>();
    EXPECT_EQ(game::HitBursts::instance, &bursts);
    EXPECT_EQ(game::ShockRings::instance, &rings);
    ASSERT_EQ(bursts.bursts().size(), static_cast<size_t>(game::HitBursts::kPoolSize));
    ASSERT_EQ(rings.rings().size(), static_cast<size_t>(game::ShockRings::kPoolSize));

    // One clip for every burst: the mixer quietens a crowd of copies of one clip, so a stream of
    // strikes stays one crowd however many bursts it runs through.
    std::set<const engine::AudioClip*> clips;
    for (const auto& b : bursts.bursts()) {
        EXPECT_FALSE(b->object().activeSelf());
        const auto* sound = b->object().GetComponent<engine::AudioSource>();
        ASSERT_NE(sound, nullptr);
        ASSERT_NE(sound->clip, nullptr);
        EXPECT_FALSE(sound->playOnWake);
        EXPECT_LE(sound->volume, 0.1f) << "no louder than the other hit sounds";
        clips.insert(sound->clip.get());
    }
    EXPECT_EQ(clips.size(), 1u);

    // Each ring fades on a material of its own.
    std::set<const engine::Material*> materials;
    for (const auto& r : rings.rings()) {
        EXPECT_FALSE(r->object().activeSelf());
        EXPECT_TRUE(r->DrawMaterial().transparent);
        materials.insert(&r->DrawMaterial());
    }
    EXPECT_EQ(materials.size(), rings.rings().size());

    // A retry reloads the scene; its new copies of the pools remove themselves.
    TapToStart();
    ASSERT_TRUE(bursts.Spawn({0, 12, 20}, {0, 1, 0}, std::nullopt, true));
    ASSERT_TRUE(rings.Spawn({0, 13, 20}));
    Game().RetryBtn();
    for (const auto& b : bursts.bursts())
        EXPECT_FALSE(b->object().activeSelf()) << "put back before the reload";
    for (const auto& r : rings.rings()) EXPECT_FALSE(r->object().activeSelf());
    WaitForGameplay();
    EXPECT_EQ(&Only<game::HitBursts>(), &bursts);
    EXPECT_EQ(&Only<game::ShockRings>(), &rings);
    EXPECT_EQ(game::HitBursts::instance, &bursts);
    EXPECT_EQ(game::ShockRings::instance, &rings);
    EXPECT_EQ(engine.failureCount(), 0u);
}

}  // namespace
}  // namespace weapons_test
