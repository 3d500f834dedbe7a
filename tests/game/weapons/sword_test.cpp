/*
 * Launches the sword along paths of known length and end point, then checks the blade, its waves
 * and its return at chosen moments. The blade's parent tells the phase: the pool while parked,
 * none during a strike, the camera once it is back at rest. Blast and wave pushes are also tried
 * without a strike, by calling them directly. Several tests reuse the one pooled sword, so they
 * let a strike run out before starting the next.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/physics/rigid_body.h"
#include "tests/game/weapons/weapons_fixture.h"

namespace weapons_test {
namespace {

class SwordStrike : public WeaponsStage {
  protected:
    void SetUp() override {
        WeaponsStage::SetUp();
        BuildManagers();
    }
    game::SwordInfo& Sword() { return *swords->sword(); }
    // Brings an angle into the range from -180 up to 180, since a small negative pitch may be read
    // back as nearly a full turn. For 357: 357 + 540 = 897, the remainder by 360 is 177, and less
    // 180 that is -3. The added 540 keeps the remainder positive for inputs above -540.
    static float Wrap(float degrees) { return std::fmod(degrees + 540.0f, 360.0f) - 180.0f; }
};

TEST_F(SwordStrike, ThePoolIsOneSwordParkedFarAwayWithItsHandShown) {
    game::SwordInfo& s = Sword();
    EXPECT_EQ(s.object().parent(), pooled);
    EXPECT_EQ(s.transform().localPosition, glm::vec3(1000.0f));
    EXPECT_TRUE(s.object().activeSelf());
    EXPECT_TRUE(s.Hand->activeSelf());
    EXPECT_TRUE(s.rig->isKinematic);
}

TEST_F(SwordStrike, TheBladeIsPitchedByThePathLength) {
    struct Case {
        size_t points;
        float pitch;
    };
    // The expected pitch is -90 degrees divided by the number of points: -3 for 30, -45 for 2, and
    // straight down for 1.
    const Case cases[] = {{30, -3.0f}, {1, -90.0f}, {2, -45.0f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(game::SwordManager::StrikePitch(c.points), c.pitch);
        SetPath(c.points, {4, 12, 20});
        swords->SwordLaunch(player);
        engine.RunFrame();
        // Read before the strike tween has moved anything but the position.
        EXPECT_NEAR(Wrap(Sword().transform().eulerAngles().x), c.pitch, 0.05f) << c.points << " points";
        EXPECT_EQ(Sword().object().parent(), nullptr);
        // Lets the strike end and the blade return, so the next case starts from rest.
        RunFor(2.0);
    }
}

TEST_F(SwordStrike, TheBladeLandsAtTheGroundHeightUnderTheEndOfThePath) {
    // One end is at height 12 and the other at -6, yet both strikes must land at kGround: the path
    // gives only the x and z of the landing.
    for (glm::vec3 end : {glm::vec3(4, 12, 20), glm::vec3(-3, -6, 15)}) {
        SetPath(30, end);
        swords->SwordLaunch(player);
        RunFor(0.5);  // the strike's end, before the bounce
        const glm::vec3 at = Sword().transform().position();
        EXPECT_NEAR(at.x, end.x, 1e-3f);
        EXPECT_NEAR(at.y, kGround, 1e-3f);
        EXPECT_NEAR(at.z, end.z, 1e-3f);
        RunFor(2.0);
        // Back at rest under the camera.
        EXPECT_EQ(Sword().object().parent(), camera);
        EXPECT_NEAR(glm::distance(Sword().transform().localPosition, swords->restingPosition()), 0.0f, 1e-3f);
    }
}

TEST_F(SwordStrike, WavesLeaveInTurnAndTheEffectOutlastsThem) {
    EXPECT_FLOAT_EQ(game::SwordInfo::BlastLength(3, 3), 2.4f);
    game::SwordInfo& s = Sword();
    s.BlastForce();
    EXPECT_EQ(s.SwordEffect->transform().localScale, glm::vec3(1.0f));
    // Wave i of each side runs from 0.2 i s to 0.2 i + 0.5 s after the blast begins.
    struct Sample {
        double at;
        int wave;
        bool moving;  // between its start and its end
    };
    // Wave 0 runs from 0 to 0.5 s and wave 2 from 0.4 to 0.9 s. So wave 2 has not started at 0.1,
    // is under way at 0.55 and is over at 0.95, while wave 0 is over by 0.8. The times must not
    // decrease, because the loop runs only the difference from one sample to the next.
    const Sample samples[] = {
        {0.1, 0, true}, {0.1, 2, false}, {0.55, 2, true}, {0.8, 0, false}, {0.95, 2, false}};
    double now = 0.0;
    for (const Sample& sample : samples) {
        RunFor(sample.at - now);
        now = sample.at;
        for (bool right : {true, false}) {
            engine::Object& w =
                (right ? s.rightwaves : s.leftwaves)[static_cast<size_t>(sample.wave)]->object();
            const float x = w.transform().localPosition.x;
            const glm::vec3 scale = w.transform().localScale;
            if (sample.moving) {
                EXPECT_GT(scale.y, 0.0f) << "wave " << sample.wave << " at " << sample.at;
                EXPECT_GT(std::abs(x), 0.0f);
                EXPECT_LT(std::abs(x), 3.0f);
                EXPECT_EQ(x > 0.0f, right);
            } else {
                EXPECT_EQ(scale, glm::vec3(0.0f)) << "wave " << sample.wave << " at " << sample.at;
            }
        }
    }
    // A finished wave stays at the end of its travel, 3 units out on its own side, and is hidden
    // by its zero scale alone.
    EXPECT_FLOAT_EQ(s.rightwaves[2]->object().transform().localPosition.x, 3.0f);
    EXPECT_FLOAT_EQ(s.leftwaves[2]->object().transform().localPosition.x, -3.0f);
    EXPECT_NEAR(s.rightwaves[0]->MutableMaterial().color.a, 0.5f, 1e-5f);
    // The effect lasts 2.4 s, so it is still shown at 2.3 s and gone at 2.45 s, long after the
    // last wave ended at 0.9 s.
    RunFor(2.3 - now);
    EXPECT_EQ(s.SwordEffect->transform().localScale, glm::vec3(1.0f));
    RunFor(0.15);
    EXPECT_EQ(s.SwordEffect->transform().localScale, glm::vec3(0.0f));
}

TEST_F(SwordStrike, AsTheActiveWeaponItStrikesAfterOneSecondThenEveryTwoAndAHalf) {
    player->SelectedWeapon = game::Weapon::Sword;
    swords->TapToLaunch(1.0f);
    // A strike starts by taking the blade off its parent; count those moments.
    std::vector<double> strikes;
    engine::Object* lastParent = Sword().object().parent();
    const double until = engine.time().now + 7.5;
    while (engine.time().now < until) {
        engine.RunFrame();
        engine::Object* parent = Sword().object().parent();
        // Counts only the change from some parent to none; the blade has no parent for many frames
        // of one strike. The strikes fall near 1.03, 3.53 and 6.03 s, and a fourth would come
        // after the 7.5 s window.
        if (parent == nullptr && lastParent != nullptr) strikes.push_back(engine.time().now);
        lastParent = parent;
    }
    ASSERT_EQ(strikes.size(), 3u);
    // Tap after 1 s, then the player's launch one frame later and the strike's own frame wait.
    EXPECT_NEAR(strikes[0], 1.0 + 2.0 / 60.0, 1.5 / 60.0);
    EXPECT_NEAR(strikes[1] - strikes[0], 2.5, 1.5 / 60.0);
    EXPECT_NEAR(strikes[2] - strikes[1], 2.5, 1.5 / 60.0);
}

TEST_F(SwordStrike, StoppingMidFlightHidesTheBladeButTheStrikeStillLands) {
    swords->SwordLaunch(player);
    RunFor(0.2);
    // Comes before the landing at about 0.5 s. It hides the blade and ends the return to the
    // camera, but the movement already begun runs on and still sets off the blast.
    swords->StopEveryCor();
    game::SwordInfo& s = Sword();
    EXPECT_FALSE(s.Mesh_->enabled());
    EXPECT_FALSE(s.Hand->activeSelf());
    RunFor(0.4);
    EXPECT_NEAR(s.transform().position().y, kGround, 1e-3f) << "the tween went on";
    EXPECT_EQ(s.SwordEffect->transform().localScale, glm::vec3(1.0f)) << "the blast runs";
    RunFor(0.2);
    EXPECT_GT(s.rightwaves[0]->object().transform().localScale.y, 0.0f) << "waves included";
    EXPECT_FALSE(s.Mesh_->enabled());
    RunFor(2.0);
    EXPECT_NE(s.object().parent(), camera) << "the stopped strike never returns to the camera";
}

TEST_F(SwordStrike, AWavePushesLooseBodiesToItsSideAndLeavesKinematicOnes) {
    game::SwordInfo& s = Sword();
    s.transform().SetEulerAngles({0, 90, 0});  // the sword's right is world -Z
    struct Case {
        bool right;
        bool kinematic;
        glm::vec3 velocity;
    };
    // The push is 125 along the sword's right or left, whichever side the wave belongs to.
    // TriggerEnter is called directly, so the body and the wave need not touch, and the body's
    // place has no part in the result.
    const Case cases[] = {{true, false, {0, 0, -125}}, {false, false, {0, 0, 125}}, {true, true, {0, 0, 0}}};
    for (const Case& c : cases) {
        engine::Object& thing = engine.CreateObject("Thing");
        thing.transform().localPosition = {50, 50, 50};
        auto& body = thing.AddComponent<engine::RigidBody>();
        body.useGravity = false;
        body.isKinematic = c.kinematic;
        auto& col = thing.AddComponent<engine::SphereCollider>();
        engine::Object& waveObject = engine.CreateObject("Wave");
        auto& trigger = waveObject.AddComponent<game::SwordEffectTrigger>();
        trigger.SI = &s;
        trigger.Right = c.right;
        trigger.TriggerEnter(col);
        if (!c.kinematic) {
            EXPECT_NEAR(glm::distance(body.velocity(), c.velocity), 0.0f, 1e-3f);
        }
        // The kinematic body is checked after a frame, so that a push still waiting for the
        // physics step would show.
        engine.RunFrame();
        if (c.kinematic) {
            EXPECT_NEAR(glm::length(body.velocity()), 0.0f, 1e-3f);
        }
        engine.Destroy(thing);
        engine.Destroy(waveObject);
    }
}

TEST_F(SwordStrike, ResetParksTheSwordAgain) {
    swords->SwordLaunch(player);
    RunFor(2.0);
    // Stopping hides the blade and the hand, so the reset has to show both again as well as move
    // the sword back to the pool.
    swords->StopEveryCor();
    swords->ResetSword();
    game::SwordInfo& s = Sword();
    EXPECT_EQ(s.object().parent(), pooled);
    EXPECT_EQ(s.transform().localPosition, glm::vec3(1000.0f));
    EXPECT_TRUE(s.Hand->activeSelf());
    EXPECT_TRUE(s.Mesh_->enabled());
}

}  // namespace
}  // namespace weapons_test
