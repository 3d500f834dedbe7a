#pragma once
// The library's dynamics world with a cheaper island solve. Each step the library hands every
// island (a lone arrow is one) to the solver together with that island's joints, and finds those
// by scanning all joints of the world once per island: islands times joints, a large share of a
// step with a thousand lone bodies and a few ragdolls. Here the sorted joints' island ids are
// kept and an island's run is searched for. Everything else is the library's, in its order: the
// same sort, the same islands in the same batches, the same calls of the solver, so the world
// steps bit for bit as the library's own does.
#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

namespace engine::detail {

class IslandSolvedWorld : public btDiscreteDynamicsWorld {
  public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void solveConstraints(btContactSolverInfo& info) override;

  private:
    // Gathers islands into batches of at least the solver's batch size, as the library does.
    struct Islands : btSimulationIslandManager::IslandCallback {
        btContactSolverInfo* info = nullptr;
        btConstraintSolver* solver = nullptr;
        btDispatcher* dispatcher = nullptr;
        btIDebugDraw* drawer = nullptr;
        btTypedConstraint** sorted = nullptr;
        int count = 0;
        btAlignedObjectArray<int> ids;  // sorted[i]'s island, rising
        btAlignedObjectArray<btCollisionObject*> bodies;
        btAlignedObjectArray<btPersistentManifold*> manifolds;
        btAlignedObjectArray<btTypedConstraint*> joints;

        void Setup(btContactSolverInfo& i, btAlignedObjectArray<btTypedConstraint*>& list);
        void processIsland(btCollisionObject** b, int nb, btPersistentManifold** m, int nm,
                           int island) override;
        void Flush();  // solves the batch gathered so far
    };
    Islands islands_;
};

}  // namespace engine::detail
