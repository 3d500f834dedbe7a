/*
 * Reports the contacts of one query object with whatever in the world its bounding box overlaps.
 * The broadphase calls Visit for each candidate; Visit opens a compound into its children and
 * passes each pair to Collide, which takes an algorithm from the dispatcher and runs it once. The
 * points it finds go through ReportedResult straight to the caller's callback instead of being
 * added to a manifold. Wrappers live on the stack for one pair, so a callback must not keep
 * pointers to them.
 */
#include "engine/physics/flat_contact_test.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <LinearMath/btAabbUtil2.h>

namespace engine::detail {
namespace {

// Hands each contact point to the callback, the sides in the order the library's test gives them.
struct ReportedResult : btManifoldResult {
    ReportedResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                   btCollisionWorld::ContactResultCallback& callback)
        : btManifoldResult(a, b), callback_(callback) {}

    void addContactPoint(const btVector3& normalOnB, const btVector3& pointOnB, btScalar depth) override {
        // The algorithm may have made its manifold with the sides the other way round than this
        // result, whose first side is the query. Points and normal already follow the manifold's
        // order, so only the wrappers and the ids are exchanged.
        const bool swapped = m_manifoldPtr->getBody0() != m_body0Wrap->getCollisionObject();
        // depth is a signed distance, negative on overlap: pointOnB at height 1, a normal straight
        // up and depth -0.1 put pointOnA at 0.9.
        const btVector3 pointOnA = pointOnB + normalOnB * depth;
        const btCollisionObjectWrapper* first = swapped ? m_body1Wrap : m_body0Wrap;
        const btCollisionObjectWrapper* second = swapped ? m_body0Wrap : m_body1Wrap;
        // Local points are in the space of the whole object, not of the compound child that was
        // hit.
        btManifoldPoint p(first->getCollisionObject()->getWorldTransform().invXform(pointOnA),
                          second->getCollisionObject()->getWorldTransform().invXform(pointOnB), normalOnB,
                          depth);
        p.m_positionWorldOnA = pointOnA;
        p.m_positionWorldOnB = pointOnB;
        p.m_partId0 = swapped ? m_partId1 : m_partId0;
        p.m_partId1 = swapped ? m_partId0 : m_partId1;
        p.m_index0 = swapped ? m_index1 : m_index0;
        p.m_index1 = swapped ? m_index0 : m_index1;
        callback_.addSingleResult(p, first, p.m_partId0, p.m_index0, second, p.m_partId1, p.m_index1);
    }

    btCollisionWorld::ContactResultCallback& callback_;
};

// One pair: a (a compound's child, or the object met) against b (the query). The result's
// first side is the query, as in the library's test.
void Collide(btCollisionWorld& world, const btCollisionObjectWrapper& query,
             const btCollisionObjectWrapper& a, const btCollisionObjectWrapper& first,
             const btCollisionObjectWrapper& second, int childIndex,
             btCollisionWorld::ContactResultCallback& callback) {
    btDispatcher& dispatcher = *world.getDispatcher();
    btCollisionAlgorithm* algorithm =
        dispatcher.findAlgorithm(&first, &second, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
    if (!algorithm) return;
    ReportedResult result(&query, &a, callback);
    result.m_closestPointDistanceThreshold = callback.m_closestDistanceThreshold;
    // Set before the run, since each point reads it on arrival: child 2 goes in as m_index1 and is
    // reported as m_index0 when the sides are swapped.
    if (childIndex >= 0) result.setShapeIdentifiersB(-1, childIndex);
    algorithm->processCollision(&first, &second, world.getDispatchInfo(), &result);
    // freeCollisionAlgorithm only takes the memory back, so the destructor must run first to
    // release what the algorithm holds, such as its manifold.
    algorithm->~btCollisionAlgorithm();
    dispatcher.freeCollisionAlgorithm(algorithm);
}

struct Visit : btBroadphaseAabbCallback {
    Visit(btCollisionWorld& w, btCollisionObject& q, btCollisionWorld::ContactResultCallback& c)
        : world(w), query(q), callback(c) {}

    bool process(const btBroadphaseProxy* proxy) override {
        auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (other == &query || !callback.needsCollision(other->getBroadphaseHandle())) return true;
        btCollisionObjectWrapper q(nullptr, query.getCollisionShape(), &query, query.getWorldTransform(), -1,
                                   -1);
        const btCollisionShape* shape = other->getCollisionShape();
        btCollisionObjectWrapper o(nullptr, shape, other, other->getWorldTransform(), -1, -1);
        if (!shape->isCompound()) {
            Collide(world, q, o, q, o, -1, callback);
            return true;
        }
        // As the compound algorithm does: each child whose box meets the query's, child first.
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        btVector3 queryMin, queryMax;
        query.getCollisionShape()->getAabb(query.getWorldTransform(), queryMin, queryMax);
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
            const btCollisionShape* child = compound->getChildShape(i);
            const btTransform at = other->getWorldTransform() * compound->getChildTransform(i);
            btVector3 childMin, childMax;
            child->getAabb(at, childMin, childMax);
            // Boxes that just touch pass: a child ending at x = 1 is tested against a query
            // starting at 1, but not at 1.1.
            if (!TestAabbAgainstAabb2(childMin, childMax, queryMin, queryMax)) continue;
            btCollisionObjectWrapper c(&o, child, other, at, -1, i);
            Collide(world, q, c, c, q, i, callback);
        }
        return true;
    }

    btCollisionWorld& world;
    btCollisionObject& query;
    btCollisionWorld::ContactResultCallback& callback;
};

}  // namespace

void FlatContactTest(btCollisionWorld& world, btCollisionObject& query,
                     btCollisionWorld::ContactResultCallback& callback) {
    // Closest points at a distance take the library's own path: its compound children then differ.
    if (callback.m_closestDistanceThreshold > 0) {
        world.contactTest(&query, callback);
        return;
    }
    btVector3 lo, hi;
    query.getCollisionShape()->getAabb(query.getWorldTransform(), lo, hi);
    Visit visit(world, query, callback);
    // Candidates are chosen by the boxes the broadphase holds, so an object moved since its last
    // box update is looked for at its old place.
    world.getBroadphase()->aabbTest(lo, hi, visit);
}

}  // namespace engine::detail
