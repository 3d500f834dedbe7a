/*
 * Keeps the books of the physics world and turns each step's contacts into trigger and collision
 * calls on components. Added bodies and colliders wait in queues on the backend until a flush,
 * while joints get their record at once. Step flushes, sends trigger-stay calls for the pairs left
 * by the last step, runs the simulation and gathers contacts, then DispatchCalls compares them
 * with the stored pair lists. Those lists stay sorted by key, which the linear comparisons rely
 * on. Calls run from copies in scratch, because a handler may add or destroy components.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_backend.h"
#include "engine/physics/rigid_body.h"

namespace engine {

using detail::Backend;
using detail::ColliderRec;

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), backend_(std::make_unique<Backend>(*this)) {}
// Defined here, where Backend is a complete type, because destroying the unique_ptr needs its full
// definition.
PhysicsWorld::~PhysicsWorld() = default;

Backend& Backend::Of(PhysicsWorld& world) {
    return *world.backend_;
}

void PhysicsWorld::AddBody(RigidBody& body) {
    if (!body.rec_.rec) backend_->pendingBodies.push_back(&body);
    backend_->stale = true;
}

void PhysicsWorld::RemoveBody(RigidBody& body) {
    // A body removed before its first flush has no record yet and exists only in this queue.
    // Leaving it there would keep a pointer to a component that may be gone.
    std::erase(backend_->pendingBodies, &body);
    if (body.rec_.rec) backend_->DestroyBody(*body.rec_.rec);
}

void PhysicsWorld::AddCollider(Collider& collider) {
    if (!collider.rec_.rec) backend_->pendingColliders.push_back(&collider);
    backend_->stale = true;
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    std::erase(backend_->pendingColliders, &collider);
    if (collider.rec_.rec) backend_->DestroyCollider(*collider.rec_.rec);
}

void PhysicsWorld::AddJoint(Joint& joint) {
    if (joint.rec_.rec) return;
    auto rec = std::make_unique<detail::JointRec>();
    rec->joint = &joint;
    // The joint holds a plain pointer; backend_->joints owns the record.
    joint.rec_.rec = rec.get();
    backend_->joints.push_back(std::move(rec));
    backend_->stale = true;
}

void PhysicsWorld::RemoveJoint(Joint& joint) {
    detail::JointRec* rec = joint.rec_.rec;
    if (!rec) return;
    // The order matters: the record must still exist while the backend tears the joint down, and
    // erasing it from the list frees it.
    backend_->DestroyJoint(*rec);
    joint.rec_.rec = nullptr;
    std::erase_if(backend_->joints, [&](const auto& p) { return p.get() == rec; });
}

void PhysicsWorld::Flush() {
    backend_->Flush();
}

void PhysicsWorld::SetActiveBounds(const glm::vec3& min, const glm::vec3& max, float margin) {
    Backend& be = *backend_;
    // A negative, NaN or infinite margin becomes 0. The corners may come in any order, since min
    // and max are taken per axis: corners 10 and 0 with margin 2 give -2 to 12.
    const float m = std::isfinite(margin) ? std::max(0.0f, margin) : 0.0f;
    be.hasBounds = true;
    be.boundsMin = glm::min(min, max) - glm::vec3(m);
    be.boundsMax = glm::max(min, max) + glm::vec3(m);
    be.boundsChanged = true;
}

void PhysicsWorld::ClearActiveBounds() {
    backend_->hasBounds = false;
}

int PhysicsWorld::parkedCount() const {
    return int(backend_->parkedBodies.size());
}

void PhysicsWorld::UnparkBody(RigidBody& body) {
    if (body.rec_.rec) backend_->Unpark(*body.rec_.rec);
}

namespace {

// The components that hear about a collider: its object's, then its body's object's. Copied,
// so a call may add components.
void Listeners(const Collider& c, std::vector<Component*>& out) {
    out.clear();
    const Object& o = c.object();
    for (const auto& comp : o.components()) out.push_back(comp.get());
    // When body and collider share an object its components are already listed, and adding them
    // again would call each one twice.
    if (RigidBody* body = c.attachedBody(); body && &body->object() != &o)
        for (const auto& comp : body->object().components()) out.push_back(comp.get());
}

template <class F>
void Notify(Engine& engine, std::vector<Component*>& listeners, Collider& self, Collider& other,
            const char* call, F&& f) {
    Listeners(self, listeners);
    for (Component* comp : listeners) {
        // Tested before each call, because the previous listener may have destroyed the other
        // collider. A listener that is dead or disabled is only skipped.
        if (!other.alive()) return;
        if (!comp->alive() || !comp->isActiveAndEnabled()) continue;
        engine.SafeCall(*comp, call, [&] { f(*comp); });
    }
}

bool KeyLess(const detail::PairRec& x, const detail::PairRec& y) {
    return x.key < y.key;
}

}  // namespace

void PhysicsWorld::Step(float dt) {
    ++steps_;
    Backend& be = *backend_;
    be.step = steps_;
    auto& s = be.scratch;
    be.Flush();
    // Trigger-stay for the pairs touching after the last step.
    if (!be.triggerPairs.empty()) {
        s.stays.clear();
        // Copied out first, since a handler may change triggerPairs during the calls. Get returns
        // null for a collider that has gone, and that pair is skipped.
        for (const detail::PairRec& p : be.triggerPairs) s.stays.push_back({p.a->collider, p.b->collider});
        for (detail::CallPair& p : s.stays) {
            Collider* a = p.a.Get();
            Collider* b = p.b.Get();
            if (!a || !b) continue;
            Notify(engine_, s.listeners, *a, *b, "trigger stay", [&](Component& c) { c.TriggerStay(*b); });
            Notify(engine_, s.listeners, *b, *a, "trigger stay", [&](Component& c) { c.TriggerStay(*a); });
        }
        // The stay handlers may have added or removed components, so the queues are handled again
        // before the simulation runs.
        be.Flush();
    }
    be.Sync();
    be.StepWorld(dt);
    be.WriteBack();
    be.GatherContacts();
    if (debug_.capturing()) CaptureContacts();
    DispatchCalls();
}

namespace {

// The next list of touching pairs: this step's awake ones and the last list's pairs whose sides
// both sleep (their contacts were not read again). Pairs of the last list that are in neither
// ended: exits, when asked for. `last` becomes the new list; the other lists are scratch.
void Settle(const Backend& be, std::vector<detail::PairRec>& last, const std::vector<detail::PairRec>& awake,
            std::vector<detail::PairRec>& carry, std::vector<detail::PairRec>& merged,
            std::vector<detail::CallPair>* exits) {
    carry.clear();
    // One forward walk is enough because both lists are sorted by key. With last {3, 5, 8} and
    // awake {5, 9}, 5 is still touching; 3 and 8 are carried if both their sides sleep, and
    // otherwise have ended.
    auto it = awake.begin();
    for (const detail::PairRec& p : last) {
        while (it != awake.end() && it->key < p.key) ++it;
        if (it != awake.end() && it->key == p.key) continue;  // still touching
        if (be.Quiet(*p.a) && be.Quiet(*p.b))
            carry.push_back(p);
        else if (exits)
            exits->push_back({p.a->collider, p.b->collider});
    }
    merged.clear();
    // carry keeps the order of last and shares no key with awake, so the merged list is sorted and
    // free of new duplicates, ready for the next step.
    std::merge(awake.begin(), awake.end(), carry.begin(), carry.end(), std::back_inserter(merged), KeyLess);
    last.swap(merged);
}

// Walks a sorted pair list alongside keys given in rising order: was the key in it?
struct Cursor {
    // Refers to the live list, so it must be used up before Settle swaps that list. It never steps
    // back: with keys 2 and 7, asking for 5 moves on to 7, and asking for 2 afterwards would say
    // no.
    const std::vector<detail::PairRec>& pairs;
    size_t at = 0;
    bool Had(uint64_t key) {
        while (at < pairs.size() && pairs[at].key < key) ++at;
        return at < pairs.size() && pairs[at].key == key;
    }
};

}  // namespace

void PhysicsWorld::DispatchCalls() {
    Backend& be = *backend_;
    auto& s = be.scratch;
    s.triggers.clear();
    s.collisions.clear();
    s.enters.clear();
    s.exits.clear();
    s.hits.clear();
    s.points.clear();

    Cursor hadTrigger{be.triggerPairs};
    Cursor hadCollision{be.collisionPairs};
    // Contacts with the same key sit next to each other, so each pass handles one whole pair and
    // then jumps to the end of its run.
    for (size_t i = 0; i < be.contacts.size();) {
        const detail::Contact& first = be.contacts[i];
        size_t end = i;
        while (end < be.contacts.size() && be.contacts[end].key == first.key) ++end;
        const detail::PairRec pair{first.key, first.a, first.b};
        // A mover's contact is reported as a trigger, even when neither collider is one.
        const bool trigger = first.a->trigger || first.b->trigger || first.a->mover || first.b->mover;
        if (trigger) {
            s.triggers.push_back(pair);
            if (!hadTrigger.Had(first.key)) s.enters.push_back({first.a->collider, first.b->collider});
        } else {
            s.collisions.push_back(pair);
            if (!hadCollision.Had(first.key)) {
                // Stores an index into s.points, not a pointer, because the vector may move as
                // later pairs add points. The velocities stay zero for a side without a body.
                detail::NewHit h{first.a->collider, first.b->collider, s.points.size(), 0, {}, {}};
                // Runs of one manifold sit together: each manifold is read once.
                for (size_t k = i; k < end; ++k)
                    if (k == i || be.contacts[k].manifold != be.contacts[k - 1].manifold)
                        be.PointsOf(be.contacts[k], s.points);
                h.count = s.points.size() - h.first;
                if (first.a->body) h.velocityA = first.a->body->preStepVelocity;
                if (first.b->body) h.velocityB = first.b->body->preStepVelocity;
                s.hits.push_back(h);
            }
        }
        i = end;
    }
    // From here on the stored lists describe this step. Collision pairs pass no exit list, so
    // their end is not reported.
    Settle(be, be.triggerPairs, s.triggers, s.carry, s.merged, &s.exits);
    Settle(be, be.collisionPairs, s.collisions, s.carry, s.merged, nullptr);
    for (detail::CallPair& e : be.pendingExits) s.exits.push_back(e);
    be.pendingExits.clear();

    for (detail::CallPair& p : s.enters) {
        Collider* a = p.a.Get();
        Collider* b = p.b.Get();
        if (!a || !b) continue;
        Notify(engine_, s.listeners, *a, *b, "trigger enter", [&](Component& c) { c.TriggerEnter(*b); });
        Notify(engine_, s.listeners, *b, *a, "trigger enter", [&](Component& c) { c.TriggerEnter(*a); });
    }
    for (detail::CallPair& p : s.exits) {
        Collider* a = p.a.Get();
        Collider* b = p.b.Get();
        if (!a || !b) continue;
        Notify(engine_, s.listeners, *a, *b, "trigger exit", [&](Component& c) { c.TriggerExit(*b); });
        // Only the first collider is told about a one-sided exit.
        if (p.oneSided) continue;
        Notify(engine_, s.listeners, *b, *a, "trigger exit", [&](Component& c) { c.TriggerExit(*a); });
    }
    const auto points = [&](const detail::NewHit& h) {
        return std::pair(s.points.begin() + std::ptrdiff_t(h.first),
                         s.points.begin() + std::ptrdiff_t(h.first + h.count));
    };
    for (detail::NewHit& h : s.hits) {
        Collider* a = h.a.Get();
        Collider* b = h.b.Get();
        if (!a || !b) continue;
        // The two call records are reused, so their point lists keep their room.
        Collision& toA = s.toA;
        toA.collider = b;
        toA.rigidBody = b->attachedBody();
        toA.thisCollider = a;
        toA.contacts.assign(points(h).first, points(h).second);
        // If a fell at (0, -5, 0) onto a still b, a receives (0, 5, 0) and b receives (0, -5, 0).
        // The speeds are from before the step, so the impact has not yet changed them.
        toA.relativeVelocity = h.velocityB - h.velocityA;
        Notify(engine_, s.listeners, *a, *b, "collision enter", [&](Component& c) { c.CollisionEnter(toA); });
        // The handlers on a's side may have destroyed either collider, so both are checked again
        // before b is told.
        if (!a->alive() || !b->alive()) continue;
        Collision& toB = s.toB;
        toB.collider = a;
        toB.rigidBody = a->attachedBody();
        toB.thisCollider = b;
        toB.contacts.assign(points(h).first, points(h).second);
        // The gathered normals point towards a; b is now the receiver, so they are turned round.
        for (ContactPoint& cp : toB.contacts) cp.normal = -cp.normal;
        toB.relativeVelocity = h.velocityA - h.velocityB;
        Notify(engine_, s.listeners, *b, *a, "collision enter", [&](Component& c) { c.CollisionEnter(toB); });
    }
}

}  // namespace engine
