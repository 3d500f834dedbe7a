// The engine's island solve against the library's own: the same scene, stepped in both, must end
// bit for bit the same, however the solver batches islands and whether it splits them.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/physics/island_world.h"

namespace physics_test {
namespace {

struct Case {
    const char* name;
    int batch;   // the solver's minimum batch size (1: every island on its own)
    bool split;  // islands split, or everything solved as one
    int chains;  // jointed chains of four boxes, dropped in a heap so they touch
    int loners;  // bodies with no joint, each an island of its own until it lands
};

// One world of either kind, with the scene of a case; bodies and joints are kept for comparing.
struct Scene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;

    Scene(bool ours, const Case& c) {
        if (ours)
            world = std::make_unique<engine::detail::IslandSolvedWorld>(&dispatcher, &broadphase, &solver,
                                                                        &config);
        else
            world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
        world->getSolverInfo().m_minimumSolverBatchSize = c.batch;
        world->getSimulationIslandManager()->setSplitIslands(c.split);
        Add(0.0f, new btBoxShape(btVector3(30, 0.5f, 30)), btVector3(0, -0.5f, 0));
        std::vector<btTypedConstraint*> made;
        for (int k = 0; k < c.chains; ++k) {
            const btVector3 base(float(k % 3) * 0.7f, 1.0f + float(k) * 1.1f, float(k / 3) * 0.6f);
            btRigidBody* last = nullptr;
            for (int i = 0; i < 4; ++i) {
                btRigidBody* link = Add(1.0f, new btBoxShape(btVector3(0.5f, 0.15f, 0.15f)),
                                        base + btVector3(float(i) * 1.05f, 0, 0));
                if (last) {
                    btTransform inA(btQuaternion::getIdentity(), btVector3(0.525f, 0, 0));
                    btTransform inB(btQuaternion::getIdentity(), btVector3(-0.525f, 0, 0));
                    auto* cone = new btConeTwistConstraint(*last, *link, inA, inB);
                    cone->setLimit(0.6f, 0.6f, 0.3f);
                    made.push_back(cone);
                }
                last = link;
            }
        }
        for (int i = 0; i < c.loners; ++i)
            Add(1.0f, new btSphereShape(0.3f),
                btVector3(float(i % 7) * 2.0f - 6.0f, 2.0f + float(i / 7), -4.0f));
        // Joints in an order unlike their islands' (every other one, then the rest), so the
        // per-step sort matters.
        for (size_t start : {1u, 0u})
            for (size_t i = start; i < made.size(); i += 2) {
                world->addConstraint(made[i], true);
                joints.emplace_back(made[i]);
            }
    }
    ~Scene() {
        for (auto& j : joints) world->removeConstraint(j.get());
        for (auto& b : bodies) world->removeRigidBody(b.get());
    }

    btRigidBody* Add(float mass, btCollisionShape* shape, const btVector3& at) {
        shapes.emplace_back(shape);
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
        ci.m_startWorldTransform.setOrigin(at);
        bodies.push_back(std::make_unique<btRigidBody>(ci));
        world->addRigidBody(bodies.back().get());
        return bodies.back().get();
    }
};

class IslandWorld : public testing::TestWithParam<Case> {};

TEST_P(IslandWorld, StepsBitForBitAsTheLibrarysWorld) {
    const Case c = GetParam();
    Scene library(false, c), ours(true, c);
    for (int step = 0; step < 150; ++step) {
        library.world->stepSimulation(1.0f / 60.0f, 0, 1.0f / 60.0f);
        ours.world->stepSimulation(1.0f / 60.0f, 0, 1.0f / 60.0f);
    }
    ASSERT_EQ(library.bodies.size(), ours.bodies.size());
    bool moved = false;
    for (size_t i = 0; i < library.bodies.size(); ++i) {
        const btRigidBody& a = *library.bodies[i];
        const btRigidBody& b = *ours.bodies[i];
        EXPECT_EQ(std::memcmp(&a.getWorldTransform(), &b.getWorldTransform(), sizeof(btTransform)), 0)
            << "body " << i;
        EXPECT_EQ(std::memcmp(&a.getLinearVelocity(), &b.getLinearVelocity(), sizeof(btVector3)), 0)
            << "body " << i;
        EXPECT_EQ(a.getActivationState(), b.getActivationState()) << "body " << i;
        moved |= a.getInvMass() > 0 && a.getWorldTransform().getOrigin().y() < 0.9f;
    }
    EXPECT_TRUE(moved) << "nothing fell: the scene shows nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Batches, IslandWorld,
    testing::Values(Case{"Defaults", 128, true, 6, 20}, Case{"EachIslandAlone", 1, true, 6, 20},
                    Case{"SmallBatches", 8, true, 9, 30}, Case{"NotSplit", 128, false, 6, 20},
                    Case{"JointsOnly", 1, true, 4, 0}, Case{"NoJoints", 128, true, 0, 25}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace physics_test
