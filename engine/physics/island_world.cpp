/*
 * Solves the world's joints and contacts island by island. solveConstraints sorts a copy of the
 * joints by island, Setup notes their ids, and the island manager then calls processIsland, which
 * finds an island's joints by binary search and solves them at once or adds them to a batch.
 * islands_ points into m_sortedConstraints, so that list must stay unchanged from Setup to the
 * last Flush.
 */
#include "engine/physics/island_world.h"

#include <algorithm>

namespace engine::detail {

namespace {

// The island a joint belongs to: its first body's, or its second's when the first has none.
int IslandOf(const btTypedConstraint* c) {
    const int a = c->getRigidBodyA().getIslandTag();
    // With tags -1 and 4 the joint goes to island 4; with two negative tags it sorts to the front,
    // where no search for an island finds it.
    return a >= 0 ? a : c->getRigidBodyB().getIslandTag();
}

struct IslandOrder {
    bool operator()(const btTypedConstraint* l, const btTypedConstraint* r) const {
        return IslandOf(l) < IslandOf(r);
    }
};

}  // namespace

void IslandSolvedWorld::solveConstraints(btContactSolverInfo& info) {
    m_sortedConstraints.resize(m_constraints.size());
    for (int i = 0; i < m_constraints.size(); ++i) m_sortedConstraints[i] = m_constraints[i];
    m_sortedConstraints.quickSort(IslandOrder());
    islands_.solver = m_constraintSolver;
    islands_.dispatcher = getDispatcher();
    islands_.drawer = getDebugDrawer();
    islands_.Setup(info, m_sortedConstraints);
    m_constraintSolver->prepareSolve(getNumCollisionObjects(), getDispatcher()->getNumManifolds());
    m_islandManager->buildAndProcessIslands(getDispatcher(), this, &islands_);
    islands_.Flush();
    m_constraintSolver->allSolved(info, m_debugDrawer);
}

void IslandSolvedWorld::Islands::Setup(btContactSolverInfo& i,
                                       btAlignedObjectArray<btTypedConstraint*>& list) {
    info = &i;
    sorted = list.size() ? &list[0] : nullptr;
    count = list.size();
    ids.resize(count);
    for (int k = 0; k < count; ++k) ids[k] = IslandOf(sorted[k]);
    bodies.resize(0);
    manifolds.resize(0);
    joints.resize(0);
}

void IslandSolvedWorld::Islands::processIsland(btCollisionObject** b, int nb, btPersistentManifold** m,
                                               int nm, int island) {
    if (island < 0) {  // islands not split: everything at once
        solver->solveGroup(b, nb, m, nm, sorted, count, *info, drawer, dispatcher);
        return;
    }
    // The island's joints: the run of its id in the sorted list.
    const int* first = count ? &ids[0] : nullptr;
    // For ids {-1, 2, 2, 5}, island 2 gives the run from 1 to 3, two joints; island 3 gives an
    // empty run and a null start.
    const int* from = std::lower_bound(first, first + count, island);
    const int* to = std::upper_bound(from, first + count, island);
    btTypedConstraint** start = from != to ? sorted + (from - first) : nullptr;
    const int n = int(to - from);
    if (info->m_minimumSolverBatchSize <= 1) {
        solver->solveGroup(b, nb, m, nm, start, n, *info, drawer, dispatcher);
        return;
    }
    for (int k = 0; k < nb; ++k) bodies.push_back(b[k]);
    for (int k = 0; k < nm; ++k) manifolds.push_back(m[k]);
    for (int k = 0; k < n; ++k) joints.push_back(start[k]);
    // Tested after a whole island is added, so no island is split; with a batch size of 128, a sum
    // of 128 waits and 129 is solved.
    if (joints.size() + manifolds.size() > info->m_minimumSolverBatchSize) Flush();
}

void IslandSolvedWorld::Islands::Flush() {
    // An empty batch still reaches the solver, as null arrays with zero counts.
    solver->solveGroup(bodies.size() ? &bodies[0] : nullptr, bodies.size(),
                       manifolds.size() ? &manifolds[0] : nullptr, manifolds.size(),
                       joints.size() ? &joints[0] : nullptr, joints.size(), *info, drawer, dispatcher);
    bodies.resize(0);
    manifolds.resize(0);
    joints.resize(0);
}

}  // namespace engine::detail
