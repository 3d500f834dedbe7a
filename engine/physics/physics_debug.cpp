// The debug capture: touching points read from Bullet's manifolds, queries as they are asked.
#include "engine/physics/physics_debug.h"

#include <btBulletCollisionCommon.h>

#include "engine/core/engine.h"
#include "engine/physics/physics_backend.h"
#include "engine/physics/physics_world.h"

namespace engine {

void PhysicsDebug::SetCapturing(bool on) {
    capturing_ = on;
    if (on) return;
    // Cleared, not freed: turning the view on again grows nothing.
    contacts_.clear();
    queries_.clear();
    contactStep_ = 0;
}

void PhysicsDebug::Roll(uint64_t frame) {
    if (frame == queryFrame_) return;
    queries_.clear();
    queryFrame_ = frame;
}

void PhysicsDebug::Add(uint64_t frame, const DebugQuery& q) {
    Roll(frame);
    queries_.push_back(q);
}

void PhysicsWorld::SetDebugCapture(bool on) {
    if (on != debug_.capturing()) debug_.SetCapturing(on);
}

const PhysicsDebug& PhysicsWorld::debug() {
    debug_.Roll(engine_.time().frame);
    return debug_;
}

void PhysicsWorld::RecordQuery(const DebugQuery& q) {
    debug_.Add(engine_.time().frame, q);
}

namespace {

bool Dynamic(const detail::ColliderRec& r) {
    return r.body && !r.body->kinematic;
}

}  // namespace

// Every manifold, sleeping pairs too: the view shows what touches, not what the step re-read.
void PhysicsWorld::CaptureContacts() {
    detail::Backend& be = *backend_;
    std::vector<DebugContact>& out = debug_.contacts_;
    out.clear();
    debug_.contactStep_ = steps_;
    const int n = be.dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = be.dispatcher->getManifoldByIndexInternal(i);
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            if (p.getDistance() > detail::kTouchDistance) continue;
            const detail::ColliderRec* a = be.ColliderOf(m->getBody0(), p.m_index0);
            const detail::ColliderRec* b = be.ColliderOf(m->getBody1(), p.m_index1);
            if (!a || !b || a == b || !a->collider || !b->collider) continue;
            // Bullet's normal points from its second object towards its first.
            btVector3 normal = p.m_normalWorldOnB;
            if (Dynamic(*b) && !Dynamic(*a)) {
                std::swap(a, b);
                normal = -normal;
            }
            DebugContact& c = out.emplace_back();
            c.point = detail::ToGlm((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
            c.normal = detail::ToGlm(normal);
            c.separation = p.getDistance();
            c.a.Reset(a->collider);
            c.b.Reset(b->collider);
            c.trigger = a->trigger || b->trigger || a->mover || b->mover;
        }
    }
}

}  // namespace engine
