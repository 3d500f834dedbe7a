// A body with one collider: simulated with the bare shape when the collider sits at the body's
// origin, with a compound when it is set off. Both must fall, collide, sweep and be hit by rays
// where their shape is.
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "tests/engine/physics_fixture.h"

using namespace engine;
using namespace physics_test;

namespace {

// Where the one box collider of a body sits.
struct Placement {
    const char* name;
    glm::vec3 center;         // the collider's centre field
    glm::vec3 childAt;        // the collider on a child object at this local position...
    glm::vec3 childTurn;      // ...and local turn (degrees); both zero: on the body's own object
    glm::vec3 shapeFromBody;  // where the box's centre sits relative to the body's origin
};

void PrintTo(const Placement& p, std::ostream* os) {
    *os << p.name;
}

const Placement kPlacements[] = {
    {"OnTheBody", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {"OnAnUnmovedChild", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {"SetOffByItsCentre", {0, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 1, 0}},
    {"OnAMovedChild", {0, 0, 0}, {0, 0.5f, 0}, {0, 0, 0}, {0, 0.5f, 0}},
    {"OnATurnedChild", {0, 0, 0}, {0, 0, 0}, {0, 90, 0}, {0, 0, 0}},
};

class PhysicsShapeTest : public ::testing::TestWithParam<Placement> {
  protected:
    // A 1 x 1 x 1 box body with its collider placed as the case says, its origin at `at`.
    Object& MakeBody(Engine& e, glm::vec3 at, bool kinematic = false) {
        const Placement& p = GetParam();
        Object& body = e.CreateObject("body");
        body.transform().SetPosition(at);
        Object* holder = &body;
        if (std::string(p.name) != "OnTheBody") {
            holder = &e.CreateObject("part", &body);
            holder->transform().localPosition = p.childAt;
            holder->transform().SetLocalEulerAngles(p.childTurn);
        }
        auto& box = holder->AddComponent<BoxCollider>();
        box.center = p.center;
        box.size = {1, 1, 1};
        Body(body, kinematic);
        return body;
    }
};

TEST_P(PhysicsShapeTest, FallsAndRestsWithItsShapeOnTheGround) {
    Engine e;
    Box(e, "ground", {0, -0.5f, 0}, {20, 1, 20});
    Object& body = MakeBody(e, glm::vec3(0, 3, 0) - GetParam().shapeFromBody);
    auto& log = body.AddComponent<CallLog>();
    Steps(e, 150);
    EXPECT_EQ(log.Count("hit ground"), 1);
    const glm::vec3 shapeAt = body.transform().position() + GetParam().shapeFromBody;
    EXPECT_NEAR(shapeAt.y, 0.5f, 0.03f);
    EXPECT_NEAR(shapeAt.x, 0.0f, 0.01f);
    EXPECT_NEAR(shapeAt.z, 0.0f, 0.01f);
    EXPECT_LT(glm::length(body.GetComponent<RigidBody>()->velocity()), 0.05f);
    ASSERT_FALSE(log.hits.empty());
    // On the ground's face, within the one step the box fell into it at about 7 m/s.
    for (const ContactPoint& cp : log.hits[0].contacts) EXPECT_NEAR(cp.point.y, 0.0f, 0.1f);
}

TEST_P(PhysicsShapeTest, RaysMeetTheShapeWhereItIs) {
    Engine e;
    Object& body = MakeBody(e, glm::vec3(0, 0, 5) - GetParam().shapeFromBody, true);
    Steps(e, 1);
    struct Ray {
        glm::vec3 from;
        glm::vec3 dir;
        float expect;  // distance to the face, or < 0: no hit
    };
    const Ray rays[] = {
        {{0, 0, 0}, {0, 0, 1}, 4.5f},        // the near face
        {{0.4f, 0.4f, 0}, {0, 0, 1}, 4.5f},  // near an edge
        {{0, 3, 5}, {0, -1, 0}, 2.5f},       // the top
        {{0.6f, 0, 0}, {0, 0, 1}, -1.0f},    // beside it
        {{0, 0.6f, 0}, {0, 0, 1}, -1.0f},    // above it
    };
    for (const Ray& r : rays) {
        const auto hit = e.physics().Raycast(r.from, r.dir, 20.0f);
        if (r.expect < 0) {
            EXPECT_FALSE(hit.has_value()) << r.from.x << "," << r.from.y;
            continue;
        }
        ASSERT_TRUE(hit.has_value()) << r.from.x << "," << r.from.y;
        EXPECT_NEAR(hit->distance, r.expect, 1e-3f);
        EXPECT_EQ(hit->collider->attachedBody(), body.GetComponent<RigidBody>());
    }
}

TEST_P(PhysicsShapeTest, FastBodyIsSweptAndStopsOnAThinWall) {
    Engine e;
    Object& wall = Box(e, "wall", {0, 0, 20}, {6, 6, 0.1f});
    Body(wall, true);
    Object& body = MakeBody(e, glm::vec3(0, 0, 0) - GetParam().shapeFromBody);
    RigidBody& rb = *body.GetComponent<RigidBody>();
    rb.useGravity = false;
    rb.collisionDetection = CollisionDetection::Continuous;
    rb.SetVelocity({0, 0, 300});  // 6 units a step: through the wall in one step unless swept
    auto& log = body.AddComponent<CallLog>();
    Steps(e, 10);
    EXPECT_EQ(log.Count("hit wall"), 1);
    const glm::vec3 shapeAt = body.transform().position() + GetParam().shapeFromBody;
    EXPECT_LT(shapeAt.z, 20.0f);
}

INSTANTIATE_TEST_SUITE_P(Placements, PhysicsShapeTest, ::testing::ValuesIn(kPlacements),
                         [](const auto& tp) { return std::string(tp.param.name); });

// A cube turned a quarter about Y on a child is the same cube: the compound it needs must tumble
// and come to rest as the bare one does.
TEST(PhysicsShape, CompoundOfOneTumblesLikeTheBareShape) {
    glm::vec3 rest[2];
    glm::quat turn[2];
    for (int k = 0; k < 2; ++k) {
        Engine e;
        Box(e, "ground", {0, -0.5f, 0}, {20, 1, 20});
        Object& body = e.CreateObject("body");
        body.transform().SetPosition({0, 2, 0});
        body.transform().SetEulerAngles({25, 0, 35});
        Object& part = e.CreateObject("part", &body);
        if (k == 1) part.transform().SetLocalEulerAngles({0, 90, 0});
        part.AddComponent<BoxCollider>().size = {1, 1, 1};
        Body(body, false).SetAngularVelocity({0, 2, 1});
        Steps(e, 200);
        rest[k] = body.transform().position();
        turn[k] = body.transform().rotation();
    }
    EXPECT_NEAR(glm::length(rest[0] - rest[1]), 0.0f, 0.02f);
    EXPECT_GT(std::abs(glm::dot(turn[0], turn[1])), 0.999f);
}

// The shape changes kind as colliders come and go, also from inside a collision call.
TEST(PhysicsShape, AddingAndRemovingColliderSwitchesBetweenBareAndCompound) {
    Engine e;
    Box(e, "ground", {0, -0.5f, 0}, {20, 1, 20});
    Object& body = e.CreateObject("body");
    body.transform().SetPosition({0, 0.5f, 0});
    auto& first = body.AddComponent<BoxCollider>();
    RigidBody& rb = Body(body, false);
    Steps(e, 30);
    EXPECT_NEAR(body.transform().position().y, 0.5f, 0.03f);

    // A second box hanging below to the side: the body now stands on it (a compound).
    Object& leg = e.CreateObject("leg", &body);
    leg.transform().localPosition = {3, 0, 0};
    leg.AddComponent<BoxCollider>();
    rb.WakeUp();
    Steps(e, 60);
    const auto onLeg = e.physics().Raycast({3, 5, 0}, {0, -1, 0}, 10.0f);
    ASSERT_TRUE(onLeg.has_value());
    EXPECT_EQ(&onLeg->collider->object(), &leg);

    // Only the leg left, off the body's origin; then only the first box again, bare.
    first.SetEnabled(false);
    Steps(e, 1);
    EXPECT_FALSE(e.physics().Raycast({0, 5, 0}, {0, -1, 0}, 4.4f).has_value());
    first.SetEnabled(true);
    leg.GetComponent<Collider>()->SetEnabled(false);
    rb.WakeUp();
    Steps(e, 60);
    const auto onBody = e.physics().Raycast({0, 5, 0}, {0, -1, 0}, 10.0f);
    ASSERT_TRUE(onBody.has_value());
    EXPECT_EQ(onBody->collider, &first);
    EXPECT_FALSE(e.physics().Raycast({3, 5, 0}, {0, -1, 0}, 4.9f).has_value());
}

// A fast bare sphere that switches its own collider off when it hits leaves the world cleanly:
// no further call, no ray meets it, and it can come back.
struct OffOnHit : Component {
    int hits = 0;
    void CollisionEnter(const Collision&) override {
        ++hits;
        GetComponent<Collider>()->SetEnabled(false);
    }
};

TEST(PhysicsShape, BareShapeSwitchedOffInItsOwnCollisionCall) {
    Engine e;
    Body(Box(e, "wall", {0, 0, 5}, {4, 4, 0.5f}), true);
    Object& ball = e.CreateObject("ball");
    ball.AddComponent<SphereCollider>().radius = 0.1f;
    RigidBody& rb = Body(ball, false, 0.1f);
    rb.useGravity = false;
    rb.collisionDetection = CollisionDetection::Continuous;
    rb.SetVelocity({0, 0, 30});
    auto& off = ball.AddComponent<OffOnHit>();
    Steps(e, 30);
    EXPECT_EQ(off.hits, 1);
    const int withoutBall = e.physics().objectCount();
    ball.GetComponent<Collider>()->SetEnabled(true);
    Steps(e, 1);
    EXPECT_EQ(e.physics().objectCount(), withoutBall);  // the body was in the world all along
    const auto hit = e.physics().Raycast({0, 2, ball.transform().position().z}, {0, -1, 0}, 5.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(&hit->collider->object(), &ball);
}

}  // namespace
