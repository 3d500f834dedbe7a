// Pooled projectiles that leave the level are parked out of the physics world, from the bounds
// the level load sets: past the authored level's ground and fences by a margin, or below them.
// A lob high above the level is still in play.
#include <gtest/gtest.h>

#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "game/weapons/arrow_info.h"
#include "game/weapons/arrows_manager.h"
#include "game/weapons/grenade_info.h"
#include "game/weapons/grenade_manager.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace {

class LevelBounds : public testing_support::GameplaySceneFixture {};

TEST_F(LevelBounds, ProjectilesThatLeaveTheLevelAreParkedAndHighLobsStayInPlay) {
    OpenGameplay();
    ASSERT_NE(game::ArrowsManager::instance, nullptr);
    ASSERT_NE(game::GrenadeManager::instance, nullptr);
    struct Case {
        const char* name;
        bool grenade;
        glm::vec3 at;
        glm::vec3 velocity;
        bool parked;
    } cases[] = {
        {"arrow past the far fence", false, {0, 5, 150}, {0, 0, 20}, true},
        {"arrow off the side, falling", false, {100, 2, 25}, {20, -5, 0}, true},
        {"grenade past the near edge", true, {0, 5, -75}, {0, 0, -20}, true},
        {"arrow lobbed high over the middle", false, {0, 300, 25}, {0, 20, 0}, false},
        {"grenade over the level", true, {5, 30, 20}, {0, 10, 0}, false},
    };
    std::vector<engine::RigidBody*> bodies;
    size_t arrow = 0, grenade = 0;
    for (const Case& c : cases) {
        game::WeaponInfo* w =
            c.grenade
                ? static_cast<game::WeaponInfo*>(game::GrenadeManager::instance->Grenades[grenade++].Get())
                : game::ArrowsManager::instance->Arrows[arrow++].Get();
        ASSERT_NE(w, nullptr);
        w->object().SetActive(true);
        engine::RigidBody* body = w->rig.Get();
        ASSERT_NE(body, nullptr) << c.name;
        body->isKinematic = false;
        body->useGravity = true;
        w->transform().SetPosition(c.at);
        body->SetVelocity(c.velocity);
        bodies.push_back(body);
    }
    RunFrames(30);
    for (size_t i = 0; i < bodies.size(); ++i)
        EXPECT_EQ(bodies[i]->parked(), cases[i].parked) << cases[i].name;

    // A parked arrow handed out again is back in play where it is sent.
    engine::RigidBody& back = *bodies[0];
    ASSERT_TRUE(back.parked());
    back.transform().SetPosition({0, 5, 10});
    back.SetVelocity({0, 5, 0});
    RunFrames(2);
    EXPECT_FALSE(back.parked());
    EXPECT_GT(back.velocity().y, 0.0f);
}

}  // namespace
