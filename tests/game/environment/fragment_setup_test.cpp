// The game's set-up of objects the fracture library gives a new mesh collider: fragments of a
// demolition, and authored pieces that wake without a collider of their own.
#include <gtest/gtest.h>

#include "engine/media/material.h"
#include "engine/physics/physics_world.h"
#include "game/environment/fragment_rest.h"
#include "game/environment/fragment_setup.h"
#include "tests/game/environment/structures_fixture.h"

namespace {

using structures_test::kSite;
using structures_test::PieceSpec;

class FragmentSetUpTest : public structures_test::StructuresStage {
  protected:
    std::vector<engine::Object*> Fragments() {
        std::vector<engine::Object*> out;
        for (engine::Fracture* f : engine.FindAll<engine::Fracture>())
            if (f->isFragment() && f->object().activeInHierarchy()) out.push_back(&f->object());
        return out;
    }
    // Breaks the piece with a sword stand-in and returns its fragments, on the frame it broke.
    std::vector<engine::Object*> Break(engine::Object& piece) {
        Volume("Sword", piece.transform().position());
        EXPECT_TRUE(RunUntil([&] { return Demolished(piece); }, 0.2));
        return Fragments();
    }
    int Layer(const char* name) { return engine.layers().NameToLayer(name); }
};

TEST_F(FragmentSetUpTest, AFragmentLiesOnTheFragmentsLayerWithoutShadowsGetsHeavyAndShrinksAway) {
    engine::Object& piece = Piece({.fragments = 5}, [](engine::Object& o) {
        o.GetComponent<engine::Fracture>()->innerMaterial = engine::MakeMaterial("red");
    });
    RunFrames(2);
    // Counted with the sword stand-in that Break adds.
    const int inWorld = engine.physics().objectCount() + 1;
    const std::vector<engine::Object*> fragments = Break(piece);
    ASSERT_EQ(fragments.size(), 5u);
    const double brokeAt = engine.time().now;
    EXPECT_EQ(engine.physics().objectCount(), inWorld - 1 + 5) << "the piece leaves, its fragments enter";
    for (engine::Object* f : fragments) {
        SCOPED_TRACE(f->name);
        EXPECT_EQ(f->layer, Layer("Ground"));
        const engine::Object* inside = f->FindChild("Inside");
        ASSERT_NE(inside, nullptr);
        for (const engine::Object* o : {static_cast<const engine::Object*>(f), inside}) {
            const engine::MeshRenderer& r = *o->GetComponent<engine::MeshRenderer>();
            EXPECT_FALSE(r.castShadows);
            EXPECT_FALSE(r.receiveShadows);
        }
        // A fragment's count starts at 0 whatever the piece had; 1 after the set-up: no handler.
        EXPECT_EQ(f->GetComponent<engine::Fracture>()->HitCount, 1);
        EXPECT_LT(f->GetComponent<engine::RigidBody>()->mass, 10000.0f);
        ASSERT_NE(f->GetComponent<game::FragmentRest>(), nullptr);
    }
    RunFor(brokeAt + 0.3 - engine.time().now);
    for (engine::Object* f : fragments) EXPECT_FLOAT_EQ(f->GetComponent<engine::RigidBody>()->mass, 10000.0f);
    RunFor(brokeAt + 1.5 - engine.time().now);
    for (engine::Object* f : fragments) EXPECT_EQ(f->GetComponent<game::DamageHandler>(), nullptr);
    RunFor(brokeAt + 2.95 - engine.time().now);
    for (engine::Object* f : fragments) {
        EXPECT_TRUE(f->activeSelf());
        EXPECT_NEAR(f->transform().lossyScale().x, 1.0f, 1e-5f);
    }
    // Shrunk to nothing over a quarter second, they leave the world.
    RunFor(brokeAt + 3.3 - engine.time().now);
    for (engine::Object* f : fragments) EXPECT_FALSE(f->activeSelf()) << f->name;
    EXPECT_EQ(engine.physics().objectCount(), inWorld - 1);
}

struct AuthoredCase {
    int32_t hitCount;
    bool getsHandler;
};

void PrintTo(const AuthoredCase& c, std::ostream* os) {
    *os << "HitCount " << c.hitCount;
}

class AuthoredWithoutCollider : public FragmentSetUpTest,
                                public ::testing::WithParamInterface<AuthoredCase> {};

TEST_P(AuthoredWithoutCollider, GetsAHandlerASecondLaterOnlyWhenItsHitCountIsBelowZero) {
    const AuthoredCase& c = GetParam();
    // A fracture object with a mesh and nothing else: no collider, no body, no handler.
    engine::Object& o = engine.CreateObject("Crate");
    o.SetActive(false);
    o.layer = Layer("Default");
    o.transform().SetPosition(kSite + glm::vec3(0, 1, 0));
    o.transform().localScale = glm::vec3(2.0f);
    o.AddComponent<engine::MeshFilter>().mesh = std::make_shared<engine::Mesh>(engine::Mesh::Box());
    const engine::MeshRenderer& look = o.AddComponent<engine::MeshRenderer>();
    engine::Fracture& fracture = o.AddComponent<engine::Fracture>();
    fracture.HitCount = c.hitCount;
    o.SetActive(true);
    ASSERT_NE(o.GetComponent<engine::MeshCollider>(), nullptr) << "the fracture gives it a hull";
    EXPECT_EQ(fracture.HitCount, c.hitCount + 1);

    RunFor(0.95);
    EXPECT_EQ(o.GetComponent<game::DamageHandler>(), nullptr);
    RunFor(0.1);
    const game::DamageHandler* handler = o.GetComponent<game::DamageHandler>();
    EXPECT_EQ(handler != nullptr, c.getsHandler);
    if (handler) {
        EXPECT_TRUE(handler->IsaPart);
        EXPECT_EQ(handler->fracture.Get(), &fracture);
        EXPECT_EQ(o.GetComponent<engine::RigidBody>(), nullptr);
        EXPECT_TRUE(o.activeSelf());
    }
    EXPECT_EQ(fracture.HitCount, c.hitCount + 1);
    // Standing scenery, not debris: it keeps its layer, size and shadows.
    RunFor(3.0);
    EXPECT_TRUE(o.activeSelf());
    EXPECT_EQ(o.layer, Layer("Default"));
    EXPECT_NEAR(o.transform().lossyScale().x, 2.0f, 1e-5f);
    EXPECT_TRUE(look.castShadows);
    EXPECT_EQ(o.GetComponent<game::FragmentRest>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(HitCounts, AuthoredWithoutCollider,
                         ::testing::Values(AuthoredCase{0, false}, AuthoredCase{-1, true},
                                           AuthoredCase{-3, true}, AuthoredCase{2, false}),
                         [](const ::testing::TestParamInfo<AuthoredCase>& p) {
                             const int32_t h = p.param.hitCount;
                             return (h < 0 ? "Minus" + std::to_string(-h) : std::to_string(h));
                         });

TEST_F(FragmentSetUpTest, FragmentsComeToRestOnStandingBuildingsAndFallAsleep) {
    // A plain block standing below the piece: the fragments land on it, not through it.
    engine::Object& block = engine.CreateObject("Block");
    block.transform().SetPosition(kSite + glm::vec3(0, -2.5f, 0));
    block.AddComponent<engine::BoxCollider>().size = {8, 5, 8};
    engine::Object& piece =
        Piece({.position = kSite + glm::vec3(0, 1.5f, 0), .size = {3, 3, 3}, .fragments = 8});
    RunFrames(2);
    const std::vector<engine::Object*> fragments = Break(piece);
    ASSERT_EQ(fragments.size(), 8u);
    RunFor(2.0);
    for (engine::Object* f : fragments) {
        SCOPED_TRACE(f->name);
        for (const glm::vec3& p : f->GetComponent<engine::MeshCollider>()->points)
            EXPECT_GT(f->transform().TransformPoint(p).y, -0.1f);
        EXPECT_TRUE(f->GetComponent<engine::RigidBody>()->IsSleeping());
    }
}

TEST_F(FragmentSetUpTest, AFragmentInTheAirIsNeverPutToSleep) {
    // Thrown straight up, a body is slowest at the top of its flight.
    engine::Object& o = engine.CreateObject("Tossed");
    o.transform().SetPosition(kSite + glm::vec3(0, -4.5f, 0));
    auto& body = o.AddComponent<engine::RigidBody>();
    o.AddComponent<engine::BoxCollider>().size = glm::vec3(0.5f);
    o.AddComponent<game::FragmentRest>().body = &body;
    RunFrames(1);
    body.SetVelocity({0, 6, 0});
    RunFrames(1);
    float highest = o.transform().position().y;
    // Up and back down to the floor (top at -5) takes about 1.2 s.
    while (body.velocity().y > 0.0f || o.transform().position().y > -4.6f) {
        ASSERT_FALSE(body.IsSleeping()) << "asleep in the air at y = " << o.transform().position().y;
        ASSERT_LT(engine.time().now, 3.0) << "never came down";
        highest = std::max(highest, o.transform().position().y);
        engine.RunFrame();
    }
    EXPECT_GT(highest, -3.0f);
    EXPECT_TRUE(RunUntil([&] { return body.IsSleeping(); }, 0.6));
}

TEST_F(FragmentSetUpTest, AnAuthoredRoofStandsOnItsWallsAsSceneryUntilItBreaks) {
    RunFor(4.0);
    int roofs = 0;
    engine::Object* last = nullptr;
    for (game::DamageHandler* h : engine.FindAll<game::DamageHandler>()) {
        engine::Object& roof = h->object();
        if (roof.name != "Roof" || !roof.activeInHierarchy()) continue;
        SCOPED_TRACE(roof.Path());
        ++roofs;
        // Given a hull at wake, and set up as standing scenery: not shrunk, not on the fragments'
        // layer, resting on its walls.
        EXPECT_NE(roof.GetComponent<engine::MeshCollider>(), nullptr);
        EXPECT_EQ(roof.GetComponents<game::DamageHandler>().size(), 1u);
        EXPECT_GT(roof.transform().localScale.x, 0.5f);
        EXPECT_NE(roof.layer, Layer("Ground"));
        // A sword landing beside the house passes through the roof instead of batting it away.
        EXPECT_FALSE(engine.layers().LayersCollide(roof.layer, Layer("Weapon")));
        EXPECT_TRUE(roof.GetComponent<engine::MeshRenderer>()->castShadows);
        const engine::Object* walls = roof.parent()->FindChild("Walls");
        ASSERT_NE(walls, nullptr);
        const float wallsTop = walls->transform().position().y + walls->transform().lossyScale().y * 0.5f;
        const float roofBase = roof.transform().position().y - roof.transform().lossyScale().y * 0.5f;
        EXPECT_NEAR(roofBase, wallsTop, 0.05f);
        last = &roof;
    }
    ASSERT_GE(roofs, 2);
    const std::vector<engine::Object*> fragments = Break(*last);
    EXPECT_GE(fragments.size(), 2u);
    for (engine::Object* f : fragments) EXPECT_EQ(f->layer, Layer("Ground"));
}

}  // namespace

namespace {

// Each authored level as it is played: every breakable piece has its handler a moment after the
// level loads (the crates of the third level, authored without a collider or handler but with a
// HitCount below zero, through the set-up), and none has broken or shrunk by itself.
class AuthoredLevels : public testing_support::GameplaySceneFixture,
                       public ::testing::WithParamInterface<int> {};

TEST_P(AuthoredLevels, EveryBreakablePieceHasItsHandlerAndStands) {
    engine.services().Set(std::make_shared<game::LevelChoice>(game::LevelChoice{GetParam()}));
    OpenGameplay();
    SetAsideTheLevelsEnemies();
    RunFor(3.5);
    int givenBySetUp = 0;
    for (engine::Fracture* f : Level().object().GetComponentsInChildren<engine::Fracture>()) {
        const engine::Object& o = f->object();
        SCOPED_TRACE(o.Path());
        EXPECT_TRUE(o.activeInHierarchy());
        EXPECT_FALSE(f->demolished());
        EXPECT_GT(o.transform().localScale.x, 0.5f);
        ASSERT_NE(o.GetComponent<engine::Collider>(), nullptr);
        const game::DamageHandler* handler = o.GetComponent<game::DamageHandler>();
        ASSERT_NE(handler, nullptr);
        givenBySetUp += handler->IsaPart;
    }
    EXPECT_EQ(givenBySetUp, GetParam() == 2 ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, AuthoredLevels, ::testing::Values(0, 1, 2));

}  // namespace
