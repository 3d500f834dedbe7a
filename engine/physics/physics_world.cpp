#include "engine/physics/physics_world.h"

#include <algorithm>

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
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::AddBody(RigidBody& body) {
    if (!body.rec_.rec) backend_->pendingBodies.push_back(&body);
    backend_->stale = true;
}

void PhysicsWorld::RemoveBody(RigidBody& body) {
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
    joint.rec_.rec = rec.get();
    backend_->joints.push_back(std::move(rec));
    backend_->stale = true;
}

void PhysicsWorld::RemoveJoint(Joint& joint) {
    detail::JointRec* rec = joint.rec_.rec;
    if (!rec) return;
    backend_->DestroyJoint(*rec);
    joint.rec_.rec = nullptr;
    std::erase_if(backend_->joints, [&](const auto& p) { return p.get() == rec; });
}

void PhysicsWorld::Flush() {
    backend_->Flush();
}

namespace {

// The components that hear about a collider: its object's, then its body's object's.
std::vector<Component*> Listeners(const Collider& c) {
    std::vector<Component*> out;
    const Object& o = c.object();
    for (const auto& comp : o.components()) out.push_back(comp.get());
    if (RigidBody* body = c.attachedBody(); body && &body->object() != &o)
        for (const auto& comp : body->object().components()) out.push_back(comp.get());
    return out;
}

template <class F>
void Notify(Engine& engine, Collider& self, Collider& other, const char* call, F&& f) {
    for (Component* comp : Listeners(self)) {
        if (!other.alive()) return;
        if (!comp->alive() || !comp->isActiveAndEnabled()) continue;
        engine.SafeCall(*comp, call, [&] { f(*comp); });
    }
}

struct Pair {
    Ref<Collider> a;
    Ref<Collider> b;
};

}  // namespace

void PhysicsWorld::Step(float dt) {
    ++steps_;
    Backend& be = *backend_;
    be.Flush();
    // Trigger-stay for the pairs touching after the last step.
    if (!be.triggerPairs.empty()) {
        std::vector<Pair> stays;
        stays.reserve(be.triggerPairs.size());
        for (uint64_t key : be.triggerPairs) {
            auto a = be.colliders.find(uint32_t(key >> 32));
            auto b = be.colliders.find(uint32_t(key & 0xFFFFFFFFu));
            if (a != be.colliders.end() && b != be.colliders.end())
                stays.push_back({a->second->collider, b->second->collider});
        }
        for (Pair& p : stays) {
            Collider* a = p.a.Get();
            Collider* b = p.b.Get();
            if (!a || !b) continue;
            Notify(engine_, *a, *b, "trigger stay", [&](Component& c) { c.TriggerStay(*b); });
            Notify(engine_, *b, *a, "trigger stay", [&](Component& c) { c.TriggerStay(*a); });
        }
        be.Flush();
    }
    be.Sync();
    be.StepWorld(dt);
    be.WriteBack();
    be.GatherContacts();
    DispatchCalls();
}

void PhysicsWorld::DispatchCalls() {
    Backend& be = *backend_;
    std::vector<uint64_t> triggers;
    std::vector<uint64_t> collisions;
    std::vector<Pair> enters;
    std::vector<Pair> exits;
    struct Hit {
        Ref<Collider> a;
        Ref<Collider> b;
        std::vector<ContactPoint> points;  // normals towards a
        glm::vec3 velocityA{0.0f};
        glm::vec3 velocityB{0.0f};
    };
    std::vector<Hit> hits;

    for (size_t i = 0; i < be.contacts.size();) {
        const detail::Contact& first = be.contacts[i];
        size_t end = i;
        while (end < be.contacts.size() && be.contacts[end].key == first.key) ++end;
        const bool trigger = first.a->trigger || first.b->trigger || first.a->mover || first.b->mover;
        if (trigger) {
            triggers.push_back(first.key);
            if (!std::binary_search(be.triggerPairs.begin(), be.triggerPairs.end(), first.key))
                enters.push_back({first.a->collider, first.b->collider});
        } else {
            collisions.push_back(first.key);
            if (!std::binary_search(be.collisionPairs.begin(), be.collisionPairs.end(), first.key)) {
                Hit h{first.a->collider, first.b->collider, {}, {}, {}};
                for (size_t k = i; k < end; ++k) h.points.push_back(be.contacts[k].point);
                if (first.a->body) h.velocityA = first.a->body->preStepVelocity;
                if (first.b->body) h.velocityB = first.b->body->preStepVelocity;
                hits.push_back(std::move(h));
            }
        }
        i = end;
    }
    for (uint64_t key : be.triggerPairs) {
        if (std::binary_search(triggers.begin(), triggers.end(), key)) continue;
        auto a = be.colliders.find(uint32_t(key >> 32));
        auto b = be.colliders.find(uint32_t(key & 0xFFFFFFFFu));
        if (a != be.colliders.end() && b != be.colliders.end())
            exits.push_back({a->second->collider, b->second->collider});
    }
    for (detail::PendingExit& e : be.pendingExits) exits.push_back({e.a, e.b});
    be.pendingExits.clear();
    be.triggerPairs = std::move(triggers);
    be.collisionPairs = std::move(collisions);

    for (Pair& p : enters) {
        Collider* a = p.a.Get();
        Collider* b = p.b.Get();
        if (!a || !b) continue;
        Notify(engine_, *a, *b, "trigger enter", [&](Component& c) { c.TriggerEnter(*b); });
        Notify(engine_, *b, *a, "trigger enter", [&](Component& c) { c.TriggerEnter(*a); });
    }
    for (Pair& p : exits) {
        Collider* a = p.a.Get();
        Collider* b = p.b.Get();
        if (!a || !b) continue;
        Notify(engine_, *a, *b, "trigger exit", [&](Component& c) { c.TriggerExit(*b); });
        Notify(engine_, *b, *a, "trigger exit", [&](Component& c) { c.TriggerExit(*a); });
    }
    for (Hit& h : hits) {
        Collider* a = h.a.Get();
        Collider* b = h.b.Get();
        if (!a || !b) continue;
        Collision toA{b, b->attachedBody(), a, h.points, h.velocityB - h.velocityA};
        Notify(engine_, *a, *b, "collision enter", [&](Component& c) { c.CollisionEnter(toA); });
        if (!a->alive() || !b->alive()) continue;
        Collision toB{a, a->attachedBody(), b, h.points, h.velocityA - h.velocityB};
        for (ContactPoint& cp : toB.contacts) cp.normal = -cp.normal;
        Notify(engine_, *b, *a, "collision enter", [&](Component& c) { c.CollisionEnter(toB); });
    }
}

}  // namespace engine
