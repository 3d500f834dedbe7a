// Ray, sphere and capsule queries against the Bullet world.
#include <algorithm>
#include <cmath>
#include <optional>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/object.h"
#include "engine/physics/capsule_mover.h"
#include "engine/physics/flat_contact_test.h"
#include "engine/physics/physics_backend.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace engine {

using detail::ColliderRec;
using detail::ToBt;
using detail::ToGlm;

namespace {

// An infinite maxDistance passes CastRay's checks and is cut to this length, so the ray's end
// point stays finite. OverlapSphere caps its radius with the same value.
constexpr float kLongestRay = 1e5f;  // "unlimited" rays stop here

// Can a query see this collider at all?
bool Visible(const ColliderRec* r, uint32_t mask, bool hitTriggers) {
    // A null record is simply not visible, so callers can pass the result of ColliderOf unchecked.
    // Mover colliders stay hidden whatever the mask says.
    if (!r || !r->collider || r->mover) return false;
    if (r->trigger && !hitTriggers) return false;
    return (detail::LayerBit(r->collider->object()) & mask) != 0;
}

// Filters in two stages. needsCollision drops whole objects early, but a body can carry several
// colliders, so body objects pass there and addSingleResult checks the one collider that was
// struck. The caller fills origin, dir and length before the cast, because Hit turns fractions
// into world values with them.
struct RayFilter : btCollisionWorld::RayResultCallback {
    struct Found {
        Collider* collider;
        float fraction;
        glm::vec3 normal;
    };
    // Every hit goes to all when given; else only the nearest is kept, in nearest.
    RayFilter(const detail::Backend& be, uint32_t mask, bool triggers, std::vector<RaycastHit>* all)
        : be_(be), mask_(mask), triggers_(triggers), all_(all) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == detail::kColliderObject)
            return Visible(static_cast<ColliderRec*>(o->getUserPointer()), mask_, triggers_);
        return o->getUserIndex() == detail::kBodyObject;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // For a compound shape Bullet passes the child's index in m_triangleIndex. Without shape
        // info the index is -1, meaning the object as a whole.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* c = be_.ColliderOf(r.m_collisionObject, child);
        // Returning the fraction unchanged leaves the ray at its present length, so an ignored
        // collider in front does not hide a visible one behind it.
        if (!Visible(c, mask_, triggers_)) return m_closestHitFraction;
        if (!all_ && r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        // Despite its name, m_hitNormalLocal may already be in world space, as the flag tells. If
        // not, only the rotation is applied, since a direction must not pick up the object's
        // position.
        const btVector3 n = normalInWorld
                                ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        const Found f{c->collider, r.m_hitFraction, ToGlm(n)};
        if (all_) {
            all_->push_back(Hit(f));
            // The ray is not shortened here, so Bullet goes on to report the hits farther along.
            return m_closestHitFraction;
        }
        nearest = f;
        m_collisionObject = r.m_collisionObject;
        // Shortening the ray lets Bullet skip anything farther away. After a hit at 0.4, a later
        // one at 0.7 is dropped, and one at exactly 0.4 loses to the first found.
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
    // dir must have unit length for point and distance to agree: with length 50 and fraction 0.2
    // the distance is 10 and the point lies 10 units along dir.
    RaycastHit Hit(const Found& f) const {
        return {f.collider, origin + dir * (length * f.fraction), glm::normalize(f.normal),
                length * f.fraction};
    }
    // Stays empty when all_ is set, because those hits go straight to the caller's list.
    std::optional<Found> nearest;
    glm::vec3 origin{0.0f};
    glm::vec3 dir{0.0f};
    float length = 0.0f;
    const detail::Backend& be_;
    uint32_t mask_;
    bool triggers_;
    std::vector<RaycastHit>* all_;
};

// The nearest hit, or every hit into *all (nearest first) when all is given.
std::optional<RaycastHit> CastRay(detail::Backend& be, glm::vec3 origin, glm::vec3 direction,
                                  float maxDistance, uint32_t mask, bool triggers,
                                  std::vector<RaycastHit>* all) {
    const float len = glm::length(direction);
    // Written as !(len > ...) so that a NaN length is refused too, as comparisons with NaN are
    // false. The checks come before the division by len. A refused ray leaves *all untouched,
    // which is why RaycastAll clears it first.
    if (!(len > 1e-8f) || !std::isfinite(len) || std::isnan(maxDistance) || !(maxDistance > 0.0f)) return {};
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) return {};
    RayFilter cb(be, mask, triggers, all);
    cb.origin = origin;
    cb.dir = direction / len;
    cb.length = std::min(maxDistance, kLongestRay);
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + cb.dir * cb.length);
    // The default convex ray test starts inside the shapes' margins and misses a face it starts
    // next to; the GJK cast measures against the true surface.
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    if (be.queryLog)
        be.queryLog->push_back(
            {all ? detail::QueryRecord::RayAll : detail::QueryRecord::Ray, ToGlm(from), ToGlm(to)});
    be.world->rayTest(from, to, cb);
    // Bullet does not report hits in order of distance. Distances 5, 2, 5 become 2, 5, 5 with the
    // two fives in their first order. The return value is empty in this mode even when there are
    // hits; they are in *all.
    if (all) {
        // Equal distances keep the order found (insertion sort: stable without a buffer).
        for (size_t i = 1; i < all->size(); ++i)
            for (size_t k = i; k > 0 && (*all)[k].distance < (*all)[k - 1].distance; --k)
                std::swap((*all)[k], (*all)[k - 1]);
        return {};
    }
    if (!cb.nearest) return {};
    return cb.Hit(*cb.nearest);
}

// Every collider a query shape touches.
struct TouchCollector : btCollisionWorld::ContactResultCallback {
    // Keeps references to the query object and the output list, so both must outlive the contact
    // test. The query's address later tells which side of a contact is the world's.
    TouchCollector(const detail::Backend& be, const btCollisionObject& query, uint32_t mask, bool triggers,
                   std::vector<Collider*>& out)
        : found(out), be_(be), query_(query), mask_(mask), triggers_(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == detail::kColliderObject)
            return Visible(static_cast<ColliderRec*>(o->getUserPointer()), mask_, triggers_);
        return o->getUserIndex() == detail::kBodyObject;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet can also report points where the shapes are still slightly apart. A gap of up to
        // 0.001 counts as touching; anything wider is ignored.
        if (cp.getDistance() > 1e-3f) return 0;
        // The query may arrive as either side of the pair, and each child index belongs to its own
        // side, so object and index must be picked together.
        const bool queryFirst = w0->getCollisionObject() == &query_;
        ColliderRec* c = queryFirst ? be_.ColliderOf(w1->getCollisionObject(), index1)
                                    : be_.ColliderOf(w0->getCollisionObject(), index0);
        // One collider can give several contact points, so the list is searched first and each
        // collider appears once, in the order of first touch.
        if (Visible(c, mask_, triggers_) && std::find(found.begin(), found.end(), c->collider) == found.end())
            found.push_back(c->collider);
        return 0;
    }
    std::vector<Collider*>& found;
    const detail::Backend& be_;
    const btCollisionObject& query_;
    uint32_t mask_;
    bool triggers_;
};

// Solids a mover runs into: not triggers, not movers, not its own object or anything under it.
bool BlocksMover(const btCollisionObject* o, const Object& self, const detail::Backend& be, int child) {
    const ColliderRec* c = be.ColliderOf(o, child);
    if (!c || !c->collider || c->trigger || c->mover) return false;
    if (detail::IsUnder(&c->collider->object(), &self)) return false;
    // The body may sit on another object than the collider, so it is tested as well; otherwise a
    // mover could be stopped by a shape belonging to a body beneath it.
    if (c->body && detail::IsUnder(&c->body->rb->object(), &self)) return false;
    return true;
}

// Adds only the filtering; the base class keeps the nearest hit, its point and its normal. A
// compound is let through whole and sorted out child by child in addSingleResult.
struct MoverSweep : btCollisionWorld::ClosestConvexResultCallback {
    MoverSweep(const detail::Backend& be, const Object& self, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), be_(be), self_(self) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == detail::kBodyObject) return true;  // children are checked per hit
        return BlocksMover(o, self_, be_, -1);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        // A child that does not block must leave the fraction alone, or it would cut the sweep
        // short in front of a real obstacle.
        if (!BlocksMover(r.m_hitCollisionObject, self_, be_, child)) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
    const detail::Backend& be_;
    const Object& self_;
};

// Keeps the single deepest overlap instead of adding up all of them. With overlaps of 0.05 and
// 0.02, push is 0.05 long and leads out of the first only.
struct MoverOverlap : btCollisionWorld::ContactResultCallback {
    MoverOverlap(const detail::Backend& be, const Object& self, const btCollisionObject& query)
        : be_(be), self_(self), query_(query) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (o == &query_) return false;
        if (o->getUserIndex() == detail::kBodyObject) return true;
        return BlocksMover(o, self_, be_, -1);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        const bool queryFirst = w0->getCollisionObject() == &query_;
        const btCollisionObject* other = queryFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        if (!BlocksMover(other, self_, be_, queryFirst ? index1 : index0)) return 0;
        // Bullet's distance is negative in an overlap: -0.05 becomes a depth of 0.05. Points with
        // a gap give a negative depth and can never pass deepest.
        const float depth = -cp.getDistance();
        if (depth > deepest) {
            deepest = depth;
            // The manifold normal points from the second object towards the first.
            push = ToGlm(queryFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB) * depth;
        }
        return 0;
    }
    const detail::Backend& be_;
    const Object& self_;
    const btCollisionObject& query_;
    // Starts above zero so that overlaps of 0.0001 or less leave push at exactly zero, which
    // CapsulePenetration treats as no hit.
    float deepest = 1e-4f;
    glm::vec3 push{0.0f};
};

// A ray for the debug view, as CastRay reads it; none for a ray CastRay refuses.
std::optional<DebugQuery> RayRecord(DebugQuery::Kind kind, glm::vec3 origin, glm::vec3 direction,
                                    float maxDistance, const RaycastHit* nearest, size_t hits) {
    const float len = glm::length(direction);
    // These refusals and the length cap below must match CastRay's, or the debug view would show a
    // ray that was not cast, or one of another length.
    if (!(len > 1e-8f) || !std::isfinite(len) || std::isnan(maxDistance) || !(maxDistance > 0.0f)) return {};
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) return {};
    DebugQuery q;
    q.kind = kind;
    q.origin = origin;
    q.direction = direction / len;
    q.length = std::min(maxDistance, kLongestRay);
    q.hits = int(hits);
    if (nearest) {
        q.hit = true;
        q.hitPoint = nearest->point;
        q.hitNormal = nearest->normal;
        q.hitDistance = nearest->distance;
    }
    return q;
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                uint32_t layerMask, bool hitTriggers) {
    // Comes before the cast so that components still queued by AddBody or AddCollider are dealt
    // with first. The other queries here do the same.
    Flush();
    std::optional<RaycastHit> hit =
        CastRay(*backend_, origin, direction, maxDistance, layerMask, hitTriggers, nullptr);
    if (debug_.capturing())
        if (auto q = RayRecord(DebugQuery::Kind::Ray, origin, direction, maxDistance, hit ? &*hit : nullptr,
                               hit ? 1 : 0))
            RecordQuery(*q);
    return hit;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                 uint32_t layerMask, bool hitTriggers) {
    std::vector<RaycastHit> hits;
    RaycastAll(hits, origin, direction, maxDistance, layerMask, hitTriggers);
    return hits;
}

void PhysicsWorld::RaycastAll(std::vector<RaycastHit>& hits, glm::vec3 origin, glm::vec3 direction,
                              float maxDistance, uint32_t layerMask, bool hitTriggers) {
    // Clearing first gives an empty list for a refused ray and keeps old entries out of CastRay's
    // sort. The vector keeps its capacity, so a caller can reuse it without new allocations.
    hits.clear();
    Flush();
    CastRay(*backend_, origin, direction, maxDistance, layerMask, hitTriggers, &hits);
    if (debug_.capturing())
        if (auto q = RayRecord(DebugQuery::Kind::RayAll, origin, direction, maxDistance,
                               hits.empty() ? nullptr : &hits.front(), hits.size()))
            RecordQuery(*q);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(glm::vec3 centre, float radius, uint32_t layerMask,
                                                   bool hitTriggers) {
    std::vector<Collider*> found;
    OverlapSphere(found, centre, radius, layerMask, hitTriggers);
    return found;
}

void PhysicsWorld::OverlapSphere(std::vector<Collider*>& found, glm::vec3 centre, float radius,
                                 uint32_t layerMask, bool hitTriggers) {
    found.clear();
    Flush();
    // Unlike a ray's maxDistance, an infinite radius is refused, not capped. found has already
    // been cleared, so bad input gives an empty result.
    if (!(radius > 0.0f) || !std::isfinite(radius) || !std::isfinite(centre.x) || !std::isfinite(centre.y) ||
        !std::isfinite(centre.z))
        return;
    // The query object only points at the shape and does not own it, so both live on the stack
    // until the contact test is over.
    btSphereShape sphere(std::min(radius, kLongestRay));
    btCollisionObject query;
    query.setCollisionShape(&sphere);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
    TouchCollector cb(*backend_, query, layerMask, hitTriggers, found);
    if (backend_->queryLog)
        backend_->queryLog->push_back({detail::QueryRecord::Sphere, centre, centre, sphere.getRadius()});
    backend_->world->contactTest(&query, cb);
    if (debug_.capturing()) {
        DebugQuery q;
        q.kind = DebugQuery::Kind::Sphere;
        q.origin = centre;
        q.radius = sphere.getRadius();
        q.hits = int(found.size());
        q.hit = !found.empty();
        RecordQuery(q);
    }
}

std::optional<PhysicsWorld::SweepHit> PhysicsWorld::SweepCapsule(const CapsuleMover& mover, float radius,
                                                                 float halfHeight, const glm::vec3& from,
                                                                 const glm::vec3& to) {
    Flush();
    const glm::vec3 d = to - from;
    // Moves shorter than about 1e-6 units count as no move and report no hit. This also keeps
    // q.length above zero for the division in the debug record.
    if (glm::dot(d, d) < 1e-12f) return std::nullopt;
    // Bullet wants the distance between the cap centres, not the full height. Radius 0.5 and
    // halfHeight 1 give 1, for a total height of 2. A halfHeight below the radius gives 0, which
    // is a sphere.
    btCapsuleShape capsule(radius, std::max(0.0f, 2.0f * (halfHeight - radius)));
    const btTransform a(btQuaternion::getIdentity(), ToBt(from));
    const btTransform b(btQuaternion::getIdentity(), ToBt(to));
    MoverSweep cb(*backend_, mover.object(), a.getOrigin(), b.getOrigin());
    if (backend_->queryLog)
        backend_->queryLog->push_back({detail::QueryRecord::Sweep, from, to, radius, halfHeight});
    backend_->world->convexSweepTest(&capsule, a, b, cb, 0.0f);
    std::optional<SweepHit> hit;
    if (cb.hasHit())
        hit = SweepHit{cb.m_closestHitFraction, glm::normalize(ToGlm(cb.m_hitNormalWorld)),
                       ToGlm(cb.m_hitPointWorld)};
    if (debug_.capturing()) {
        DebugQuery q;
        q.kind = DebugQuery::Kind::CapsuleSweep;
        q.origin = from;
        q.length = glm::length(d);
        q.direction = d / q.length;
        q.radius = radius;
        q.halfHeight = halfHeight;
        if (hit) {
            q.hit = true;
            q.hits = 1;
            q.hitPoint = hit->point;
            q.hitNormal = hit->normal;
            // The fraction runs from 0 at from to 1 at to, so 0.25 of an 8 unit sweep is a
            // distance of 2.
            q.hitDistance = hit->fraction * q.length;
        }
        RecordQuery(q);
    }
    return hit;
}

glm::vec3 PhysicsWorld::CapsulePenetration(const CapsuleMover& mover, float radius, float halfHeight,
                                           const glm::vec3& at) {
    Flush();
    btCapsuleShape capsule(radius, std::max(0.0f, 2.0f * (halfHeight - radius)));
    btCollisionObject query;
    query.setCollisionShape(&capsule);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(at)));
    MoverOverlap cb(*backend_, mover.object(), query);
    if (backend_->queryLog)
        backend_->queryLog->push_back({detail::QueryRecord::Penetration, at, at, radius, halfHeight});
    detail::FlatContactTest(*backend_->world, query, cb);  // movers stand among compounds every frame
    if (debug_.capturing()) {
        DebugQuery q;
        q.kind = DebugQuery::Kind::CapsuleOverlap;
        q.origin = at;
        q.radius = radius;
        q.halfHeight = halfHeight;
        q.hitDistance = glm::length(cb.push);
        // Guards the division below: with no overlap push is zero and has no direction.
        if (q.hitDistance > 0.0f) {
            q.hit = true;
            q.hits = 1;
            // This is the capsule's centre after the push, not a point on the touching surfaces.
            q.hitPoint = at + cb.push;
            q.hitNormal = cb.push / q.hitDistance;
        }
        RecordQuery(q);
    }
    return cb.push;
}

glm::vec3 PhysicsWorld::gravity() const {
    return ToGlm(backend_->world->getGravity());
}

void PhysicsWorld::SetGravity(const glm::vec3& g) {
    backend_->world->setGravity(ToBt(g));
    // Bullet's world call hands the new gravity only to active bodies, so this loop also reaches
    // sleeping ones. Kinematic bodies, bodies outside the world and those with gravity turned off
    // are left out.
    for (auto& b : backend_->bodies)
        if (b->inWorld && !b->kinematic && b->gravity) b->bt->setGravity(ToBt(g));
}

int PhysicsWorld::objectCount() const {
    return backend_->world->getNumCollisionObjects();
}

}  // namespace engine
