// The Bullet side of the physics world: records, shapes, the per-step sync and the contacts.
#include "engine/physics/physics_backend.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <typeinfo>
#include <utility>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <spdlog/spdlog.h>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/capsule_mover.h"
#include "engine/physics/island_world.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_memory.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace engine::detail {

void* TakeRecord(size_t bytes) {
    if (void* p = physics_memory::Pool().Allocate(bytes, alignof(std::max_align_t))) return p;
    throw std::bad_alloc();
}
void GiveBackRecord(void* rec) noexcept {
    physics_memory::Pool().Free(rec);
}

btVector3 ToBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
glm::vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
glm::quat ToGlm(const btQuaternion& q) {
    glm::quat r;
    r.x = q.x();
    r.y = q.y();
    r.z = q.z();
    r.w = q.w();
    return r;
}
btTransform MakeTransform(const glm::vec3& p, const glm::quat& r) {
    return btTransform(ToBt(r), ToBt(p));
}

uint32_t LayerBit(const Object& o) {
    return (o.layer >= 0 && o.layer < 32) ? (1u << o.layer) : 1u;
}

bool IsUnder(const Object* o, const Object* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

namespace {

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(const glm::quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

bool SamePose(const glm::vec3& p0, const glm::quat& r0, const glm::vec3& p1, const glm::quat& r1) {
    const glm::vec3 d = p0 - p1;
    return glm::dot(d, d) < 1e-8f && std::abs(glm::dot(r0, r1)) > 1.0f - 1e-6f;
}

bool SameShape(const ShapeDesc& a, const ShapeDesc& b) {
    return a.kind == b.kind && a.center == b.center && a.size == b.size && a.radius == b.radius &&
           a.height == b.height && a.axis == b.axis && a.points == b.points && a.version == b.version;
}

float SleepSpeed(float threshold) {
    return std::isfinite(threshold) && threshold >= 0.0f ? threshold : 0.1f;
}

// Bullet damping is the fraction of velocity lost per second; drag is a rate.
float Damping(float drag) {
    return std::isfinite(drag) && drag > 0.0f ? 1.0f - std::exp(-drag) : 0.0f;
}

// A new T, in the room of `spare` when that is a T (it is then built afresh in place, as if
// new); a spare of another type is freed.
template <class T, class... A>
T* Make(btCollisionShape*& spare, int type, A&&... args) {
    if (spare && spare->getShapeType() == type && typeid(*spare) == typeid(T)) {
        btCollisionShape* room = std::exchange(spare, nullptr);
        room->~btCollisionShape();
        return ::new (static_cast<void*>(room)) T(std::forward<A>(args)...);
    }
    return new T(std::forward<A>(args)...);
}

// The shape at the given scale, or nullptr when it has no volume (scale zero, empty hull). A
// spare shape of the same type is rebuilt in place (a collider scaled each frame); what is left
// of spare is freed.
btCollisionShape* BuildShapeIn(const ShapeDesc& s, const glm::vec3& signedScale, btCollisionShape*& spare);
btCollisionShape* BuildShape(const ShapeDesc& s, const glm::vec3& signedScale,
                             btCollisionShape* spare = nullptr) {
    btCollisionShape* shape = BuildShapeIn(s, signedScale, spare);
    delete spare;
    return shape;
}

btCollisionShape* BuildShapeIn(const ShapeDesc& s, const glm::vec3& signedScale, btCollisionShape*& spare) {
    const glm::vec3 scale = glm::abs(signedScale);
    constexpr float kMin = 1e-4f;
    switch (s.kind) {
        case ShapeDesc::Kind::Box: {
            const glm::vec3 he = glm::abs(s.size * scale) * 0.5f;
            const float m = std::min({he.x, he.y, he.z});
            if (!(m > kMin) || !Finite(he)) return nullptr;
            auto* box = Make<btBoxShape>(spare, BOX_SHAPE_PROXYTYPE, ToBt(he));
            box->setMargin(std::min(0.04f, 0.2f * m));
            return box;
        }
        case ShapeDesc::Kind::Sphere: {
            const float r = std::abs(s.radius) * std::max({scale.x, scale.y, scale.z});
            if (!(r > kMin) || !std::isfinite(r)) return nullptr;
            return Make<btSphereShape>(spare, SPHERE_SHAPE_PROXYTYPE, r);
        }
        case ShapeDesc::Kind::Capsule: {
            const int a = std::clamp(s.axis, 0, 2);
            const float r = std::abs(s.radius) * std::max(scale[(a + 1) % 3], scale[(a + 2) % 3]);
            const float h = std::abs(s.height) * scale[a];
            if (!(r > kMin) || !std::isfinite(r) || !std::isfinite(h)) return nullptr;
            const float cylinder = std::max(0.0f, h - 2.0f * r);
            if (a == 0) return Make<btCapsuleShapeX>(spare, CAPSULE_SHAPE_PROXYTYPE, r, cylinder);
            if (a == 2) return Make<btCapsuleShapeZ>(spare, CAPSULE_SHAPE_PROXYTYPE, r, cylinder);
            return Make<btCapsuleShape>(spare, CAPSULE_SHAPE_PROXYTYPE, r, cylinder);
        }
        case ShapeDesc::Kind::Hull: {
            if (!s.points || s.points->empty()) return nullptr;
            glm::vec3 lo(1e30f), hi(-1e30f);
            for (const glm::vec3& p : *s.points) {
                if (!Finite(p)) return nullptr;
                lo = glm::min(lo, p * signedScale);
                hi = glm::max(hi, p * signedScale);
            }
            if (glm::length(hi - lo) <= kMin) return nullptr;
            auto* hull = new btConvexHullShape();
            for (const glm::vec3& p : *s.points) hull->addPoint(ToBt(p * signedScale), false);
            hull->recalcLocalAabb();
            if (s.points->size() > 32) hull->optimizeConvexHull();
            hull->setMargin(0.01f);
            return hull;
        }
    }
    return nullptr;
}

bool IsIdentity(const btTransform& t) {
    constexpr float kEps = 1e-5f;
    return t.getOrigin().length2() < kEps * kEps && std::abs(t.getRotation().getW()) > 1.0f - 1e-6f;
}

// A box's inertia about its centre, for the shape's bounding box at the body's origin (what a
// compound reports too, so a body turns the same with a bare shape as with a compound).
btVector3 BoxInertia(const btCollisionShape& shape, float mass) {
    btVector3 lo, hi;
    shape.getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 l = hi - lo;
    const float k = mass / 12.0f;
    return {k * (l.y() * l.y() + l.z() * l.z()), k * (l.x() * l.x() + l.z() * l.z()),
            k * (l.x() * l.x() + l.y() * l.y())};
}

// The shape the body is simulated with: its one solid bare when that sits at the body's origin
// and orientation, else the compound of all of them.
btCollisionShape* BodyShape(const BodyRec& b) {
    if (b.compound->getNumChildShapes() == 1 && IsIdentity(b.compound->getChildTransform(0)))
        return b.compound->getChildShape(0);
    return b.compound;
}

btVector3 Inertia(const BodyRec& b, float mass) {
    const btCollisionShape* shape = b.bt->getCollisionShape();
    if (shape != b.compound) return BoxInertia(*shape, mass);
    btVector3 inertia(0, 0, 0);
    b.compound->calculateLocalInertia(mass, inertia);
    return inertia;
}

// Which pairs the broadphase lets through: exactly those that can give a call or a push.
struct Side {
    const BodyRec* body = nullptr;
    int layer = -1;
    const Collider* moverOwner = nullptr;
    bool trigger = false;
    bool mover = false;
    bool dynamic = false;
    bool empty = false;
};

// Moves rec from one record list to the other (the last of `from` takes its place).
template <class T>
void Transfer(std::vector<std::unique_ptr<T>>& from, std::vector<std::unique_ptr<T>>& to, T& rec) {
    const size_t i = rec.index;
    std::swap(from[i], from.back());
    std::unique_ptr<T> owned = std::move(from.back());
    from.pop_back();
    if (i < from.size()) from[i]->index = i;
    rec.index = to.size();
    to.push_back(std::move(owned));
}

// Takes rec out of its list and destroys it.
template <class T>
void Erase(std::vector<std::unique_ptr<T>>& from, T& rec) {
    const size_t i = rec.index;
    std::swap(from[i], from.back());
    from.pop_back();
    if (i < from.size()) from[i]->index = i;
}

// A body's own object carries what the pair rule needs of it in its second user index: its
// object's layer, or kNoPairs while it has no solid. Sync writes it for every body and a rebuild
// for the one rebuilt, both before each step, and nothing in a step changes a layer or a solid.
constexpr int kNoPairs = std::numeric_limits<int>::min();

void NotePairRule(BodyRec& b) {
    const int v = b.solids == 0 ? kNoPairs : (b.rb ? b.rb->object().layer : -1);
    if (b.bt->getUserIndex2() != v) b.bt->setUserIndex2(v);
}

Side Describe(const btCollisionObject* o) {
    Side s;
    if (o->getUserIndex() == kBodyObject) {
        auto* b = static_cast<const BodyRec*>(o->getUserPointer());
        s.body = b;
        s.layer = b->rb ? b->rb->object().layer : -1;
        s.dynamic = !b->kinematic;
        s.empty = b->solids == 0;
    } else if (o->getUserIndex() == kColliderObject) {
        auto* c = static_cast<const ColliderRec*>(o->getUserPointer());
        s.body = c->body;
        s.layer = c->collider ? c->collider->object().layer : -1;
        s.moverOwner = c->mover ? c->collider : (c->moverOwned ? c->moverOwner : nullptr);
        s.trigger = c->trigger;
        s.mover = c->mover;
        s.dynamic = c->body && !c->body->kinematic;
    } else {
        s.empty = true;
    }
    return s;
}

bool PairAllowed(const Side& a, const Side& b, const TagsAndLayers& layers) {
    if (a.empty || b.empty) return false;
    if (a.body && a.body == b.body) return false;
    if (a.moverOwner && a.moverOwner == b.moverOwner) return false;
    if (a.trigger || b.trigger) return a.body || a.moverOwner || b.body || b.moverOwner;
    if (a.mover || b.mover) return false;  // a mover's capsule only meets trigger volumes
    if (!layers.LayersCollide(a.layer, b.layer)) return false;
    return a.dynamic || b.dynamic || (a.body && b.body);
}

// PairAllowed for two bodies' own objects (two bodies, neither a trigger nor a mover), from what
// their second user index holds (see NotePairRule).
bool BodiesMayPair(const btCollisionObject& a, const btCollisionObject& b, const TagsAndLayers& layers) {
    const int la = a.getUserIndex2(), lb = b.getUserIndex2();
    return la != kNoPairs && lb != kNoPairs && layers.LayersCollide(la, lb);
}

// The step tests thousands of candidate pairs; while it runs, two bodies are told apart by what
// their objects carry instead of by their records, components and scene objects.
bool MayPair(const btCollisionObject* a, const btCollisionObject* b, bool stepping,
             const TagsAndLayers& layers) {
    if (stepping && a->getUserIndex() == kBodyObject && b->getUserIndex() == kBodyObject)
        return BodiesMayPair(*a, *b, layers);
    return PairAllowed(Describe(a), Describe(b), layers);
}

struct PairFilter : btOverlapFilterCallback {
    explicit PairFilter(const TagsAndLayers& l) : layers(l) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        return MayPair(static_cast<btCollisionObject*>(p0->m_clientObject),
                       static_cast<btCollisionObject*>(p1->m_clientObject), stepping, layers);
    }
    const TagsAndLayers& layers;
    bool stepping = false;  // inside the library's step
};

// Closest solid a continuous body's shape meets along its motion.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btRigidBody& self, const btVector3& from, const btVector3& to,
                  const TagsAndLayers& layers)
        : ClosestConvexResultCallback(from, to), self_(self), motion_(to - from), layers_(layers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (o == &self_) return false;
        // Only the step sweeps, and a body's own object is neither a trigger nor a mover.
        if (o->getUserIndex() == kBodyObject) return MayPair(&self_, o, true, layers_);
        const Side other = Describe(o);
        if (other.trigger || other.mover) return false;
        return PairAllowed(Describe(&self_), other, layers_);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        const btVector3 n = normalInWorld
                                ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Moving away from it, or only grazing it: the contact solver handles that.
        if (motion_.dot(n) >= -kAllowedPenetration) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
    static constexpr float kAllowedPenetration = 0.01f;
    const btRigidBody& self_;
    btVector3 motion_;
    const TagsAndLayers& layers_;
};

}  // namespace

// The world with continuous detection that sweeps every shape of a compound body.
class BulletWorld : public IslandSolvedWorld {
  public:
    BulletWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c,
                Backend& backend)
        : IslandSolvedWorld(d, b, s, c), backend_(backend) {}

  protected:
    // As the library's, without the sleeping bodies: they have no velocity to damp and no motion
    // to predict (a body woken during the step predicts its own motion in integrateTransforms).
    void predictUnconstraintMotion(btScalar dt) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
            body->applyDamping(dt);
            body->predictIntegratedTransform(dt, body->getInterpolationWorldTransform());
        }
    }

    // Continuous detection is the sweep in integrateTransforms; the library's own speculative
    // contacts for convex shapes would add a second, different one.
    void createPredictiveContacts(btScalar) override {}

    void integrateTransforms(btScalar dt) override {
        btTransform predicted;
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            body->setHitFraction(1.0f);
            if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
            body->predictIntegratedTransform(dt, predicted);
            const btScalar motion2 =
                (predicted.getOrigin() - body->getWorldTransform().getOrigin()).length2();
            if (body->getCcdSquareMotionThreshold() > 0 && motion2 > body->getCcdSquareMotionThreshold()) {
                const float f = backend_.SweepBody(*body, predicted);
                if (f < 1.0f) body->predictIntegratedTransform(dt * f, predicted);
            }
            body->proceedToTransform(predicted);
        }
    }

  private:
    Backend& backend_;
};

float Backend::SweepBody(btRigidBody& body, const btTransform& to) {
    const btTransform& from = body.getWorldTransform();
    const float length = (to.getOrigin() - from.getOrigin()).length();
    float best = 1.0f;
    auto sweep = [&](btCollisionShape* shape, const btTransform& a, const btTransform& b) {
        if (!shape->isConvex()) return;
        SweepCallback cb(body, a.getOrigin(), b.getOrigin(), owner.engine().layers());
        world->convexSweepTest(static_cast<btConvexShape*>(shape), a, b, cb, 0.0f);
        if (cb.hasHit()) best = std::min(best, cb.m_closestHitFraction);
    };
    btCollisionShape* shape = body.getCollisionShape();
    if (shape->isCompound()) {
        auto* compound = static_cast<btCompoundShape*>(shape);
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
            sweep(compound->getChildShape(i), from * compound->getChildTransform(i),
                  to * compound->getChildTransform(i));
    } else {
        sweep(shape, from, to);
    }
    if (best >= 1.0f) return 1.0f;
    // Stop just inside the surface, so the next step finds the contact and stops the body.
    return std::min(1.0f, best + SweepCallback::kAllowedPenetration / std::max(length, 1e-6f));
}

Backend::Backend(PhysicsWorld& w) : owner(w) {
    // The library's memory pool (installed before main already), with room for a full scene.
    physics_memory::Install();
    // Our records beside the library's objects: one a body, about two colliders a body.
    const std::pair<size_t, size_t> records[] = {{sizeof(BodyRec), 1}, {sizeof(ColliderRec), 2}};
    physics_memory::ReserveForBodies(kRoomForBodies, records);
    // Pools sized for thousands of bodies, so steady-state steps do not allocate.
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 16384;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 16384;
    config = new btDefaultCollisionConfiguration(info);
    dispatcher = new btCollisionDispatcher(config);
    broadphase = new btDbvtBroadphase();
    solver = new btSequentialImpulseConstraintSolver();
    world = new BulletWorld(dispatcher, broadphase, solver, config, *this);
    filter = new PairFilter(owner.engine().layers());
    world->getPairCache()->setOverlapFilterCallback(filter);
    world->setGravity(btVector3(0.0f, -9.81f, 0.0f));
    world->setForceUpdateAllAabbs(false);  // resting objects keep their boxes
    // Every working list gets its room for a full scene now and keeps it (none is ever shrunk),
    // so a steady step allocates nothing: lists of bodies hold at most every body, lists of
    // pairs and contacts far more than a busy scene touches at once.
    for (auto* list : {&bodies, &parkedBodies}) list->reserve(kRoomForBodies);
    for (auto* list : {&colliders, &parkedColliders}) list->reserve(2 * kRoomForBodies);
    for (auto* list : {&writeOrder, &scratch.park}) list->reserve(kRoomForBodies);
    // A demolition hands out a few dozen bodies and colliders in one frame.
    for (auto* list : {&pendingBodies, &scratch.bodies}) list->reserve(256);
    for (auto* list : {&pendingColliders, &scratch.newColliders}) list->reserve(256);
    for (auto* list : {&reattach, &scratch.reattach, &scratch.detaching}) list->reserve(256);
    // Two pair lists and the merge scratch trade their buffers each step: all alike.
    constexpr size_t kPairs = 4096;
    for (auto* list : {&triggerPairs, &collisionPairs, &scratch.triggers, &scratch.collisions, &scratch.carry,
                       &scratch.merged})
        list->reserve(kPairs);
    contacts.reserve(2 * kPairs);
    for (auto* list : {&scratch.stays, &scratch.enters, &scratch.exits, &pendingExits}) list->reserve(1024);
    scratch.hits.reserve(1024);
    scratch.points.reserve(4096);
    for (Collision* call : {&scratch.toA, &scratch.toB}) call->contacts.reserve(64);
    scratch.listeners.reserve(64);
}

Backend::~Backend() {
    for (auto& j : joints) DestroyJoint(*j);
    for (auto* list : {&colliders, &parkedColliders})
        for (auto& c : *list) {
            if (c->collider) c->collider->rec_.rec = nullptr;
            Detach(*c);
        }
    for (auto* list : {&bodies, &parkedBodies})
        for (auto& b : *list) {
            if (b->inWorld) world->removeRigidBody(b->bt);
            if (b->rb) {
                b->rb->rec_.rec = nullptr;
                b->rb->bt_.rec = nullptr;
            }
            delete b->bt;
            delete b->compound;
        }
    delete world;
    delete filter;
    delete solver;
    delete broadphase;
    delete dispatcher;
    delete config;
}

// ---- records ----

// Walks the components in place: attaching runs in steady frames, so no list is made.
BodyRec* Backend::ResolveBody(const Collider& c) const {
    for (const Object* o = &c.object(); o; o = o->parent())
        for (const auto& component : o->components())
            if (auto* rb = dynamic_cast<RigidBody*>(component.get());
                rb && component->alive() && rb->rec_.rec)
                return rb->rec_.rec;
    return nullptr;
}

const Collider* Backend::ResolveMover(const Collider& c) const {
    for (const Object* o = &c.object(); o; o = o->parent())
        for (const auto& component : o->components())
            if (auto* m = dynamic_cast<CapsuleMover*>(component.get());
                m && component->alive() && static_cast<Collider*>(m)->rec_.rec && m != &c)
                return m;
    return nullptr;
}

namespace {

// Pose of the body's object.
void ObjectPose(const Object& o, glm::vec3& p, glm::quat& r) {
    p = o.transform().position();
    r = o.transform().rotation();
}
}  // namespace

BodyRec* Backend::CreateBody(RigidBody& rb) {
    auto rec = std::make_unique<BodyRec>();
    BodyRec* b = rec.get();
    b->rb = &rb;
    b->compound = new btCompoundShape(false, 1);
    btRigidBody::btRigidBodyConstructionInfo ci(1.0f, nullptr, b->compound, btVector3(1, 1, 1));
    b->bt = new btRigidBody(ci);
    b->bt->setUserIndex(kBodyObject);
    b->bt->setUserPointer(b);
    b->bt->setFlags(b->bt->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b->dirty = true;
    rb.rec_.rec = b;
    rb.bt_.rec = b->bt;
    b->index = bodies.size();
    bodies.push_back(std::move(rec));
    orderDirty = true;
    // Claim the colliders below that now belong to this body (a walk, not a list: a body is made
    // for every fragment handed out).
    const auto claim = [&](const auto& self, Object& o) -> void {
        if (!o.activeInHierarchy()) return;
        for (size_t i = 0; i < o.components().size(); ++i) {
            auto* c = dynamic_cast<Collider*>(o.components()[i].get());
            if (!c || !c->alive()) continue;
            ColliderRec* cr = c->rec_.rec;
            if (cr && !cr->mover && cr->body != b && ResolveBody(*c) == b) {
                Detach(*cr);
                Attach(*cr);
            }
        }
        for (size_t i = 0; i < o.children().size(); ++i) self(self, *o.children()[i]);
    };
    claim(claim, rb.object());
    for (auto& j : joints)
        if (!j->constraint) TryBuildJoint(*j);
    return b;
}

void Backend::DestroyBody(BodyRec& b) {
    stale = true;
    for (auto& j : joints)
        if (j->a == &b || j->b == &b) DestroyJoint(*j);
    // A copy, as Detach takes each from b.colliders; into scratch room, so it allocates once.
    auto& mine = scratch.detaching;
    mine.assign(b.colliders.begin(), b.colliders.end());
    for (ColliderRec* c : mine) {
        Detach(*c);
        c->body = nullptr;
        reattach.push_back(c);
    }
    if (b.inWorld) world->removeRigidBody(b.bt);
    if (b.rb) {
        b.rb->rec_.rec = nullptr;
        b.rb->bt_.rec = nullptr;
    }
    delete b.bt;
    delete b.compound;
    Erase(b.parked ? parkedBodies : bodies, b);  // b is gone from here on
    orderDirty = true;
}

ColliderRec* Backend::CreateCollider(Collider& c) {
    auto rec = std::make_unique<ColliderRec>();
    ColliderRec* r = rec.get();
    r->collider = &c;
    r->id = nextId++;
    r->mover = dynamic_cast<CapsuleMover*>(&c) != nullptr;
    c.rec_.rec = r;
    r->index = colliders.size();
    colliders.push_back(std::move(rec));
    Attach(*r);
    if (r->mover) {
        // Colliders below with no body of their own now move with this mover.
        for (Collider* below : c.object().GetComponentsInChildren<Collider>(false))
            if (ColliderRec* br = below->rec_.rec; br && br != r && !br->mover && !br->body)
                reattach.push_back(br);
    }
    return r;
}

void Backend::DestroyCollider(ColliderRec& r) {
    Detach(r);
    std::erase(reattach, &r);
    if (r.mover) {
        for (auto* list : {&colliders, &parkedColliders})
            for (auto& other : *list)
                if (other->moverOwner == r.collider) {
                    other->moverOwner = nullptr;
                    other->moverOwned = false;
                    reattach.push_back(other.get());
                }
    }
    // Pairs it was in end now; the other side gets its exit at the next step.
    DropPairs([&](const ColliderRec& x) { return &x == &r; }, true);
    if (r.collider) r.collider->rec_.rec = nullptr;
    Erase(r.parkedList ? parkedColliders : colliders, r);  // r is gone from here on
}

void Backend::PlaceCollider(ColliderRec& r) {
    const bool parkedBody = r.body && r.body->parked;
    if (parkedBody == r.parkedList) return;
    if (parkedBody)
        Transfer(colliders, parkedColliders, r);
    else
        Transfer(parkedColliders, colliders, r);
    r.parkedList = parkedBody;
}

template <class F>
void Backend::DropPairs(F&& leaving, bool exitBothSides) {
    std::erase_if(triggerPairs, [&](const PairRec& p) {
        const bool a = leaving(*p.a), b = leaving(*p.b);
        if (!a && !b) return false;
        if (a != b) {
            ColliderRec& stays = a ? *p.b : *p.a;
            ColliderRec& goes = a ? *p.a : *p.b;
            pendingExits.push_back({stays.collider, goes.collider, !exitBothSides});
        }
        return true;
    });
    std::erase_if(collisionPairs, [&](const PairRec& p) { return leaving(*p.a) || leaving(*p.b); });
}

void Backend::Attach(ColliderRec& r) {
    AttachParts(r);
    PlaceCollider(r);
}

void Backend::AttachParts(ColliderRec& r) {
    stale = true;
    Collider& c = *r.collider;
    r.trigger = !r.mover && c.isTrigger;
    r.body = r.mover ? nullptr : ResolveBody(c);
    r.moverOwner = (r.mover || r.body) ? nullptr : ResolveMover(c);
    r.moverOwned = r.moverOwner != nullptr;
    r.desc = c.shape();
    r.scale = c.transform().lossyScale();
    r.shape = BuildShape(r.desc, r.scale, std::exchange(r.spare, nullptr));
    if (r.shape) r.shape->setUserPointer(&r);
    r.attached = true;
    Object& o = c.object();
    if (r.body && !r.trigger) {
        BodyRec& b = *r.body;
        if (r.shape) {
            glm::vec3 bp, cp;
            glm::quat br, cr;
            ObjectPose(b.rb->object(), bp, br);
            ObjectPose(o, cp, cr);
            const glm::vec3 centre = o.transform().TransformPoint(r.desc.center);
            const glm::quat inv = glm::inverse(br);
            b.compound->addChildShape(MakeTransform(inv * (centre - bp), inv * cr), r.shape);
            ++b.solids;
        }
        b.colliders.push_back(&r);
        b.dirty = true;
        return;
    }
    if (r.body) r.body->colliders.push_back(&r);
    if (!r.shape) return;
    r.object = new btCollisionObject();
    r.object->setCollisionShape(r.shape);
    int flags = btCollisionObject::CF_KINEMATIC_OBJECT;
    if (r.trigger || r.mover) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    r.object->setCollisionFlags(flags);
    r.object->setUserIndex(kColliderObject);
    r.object->setUserPointer(&r);
    ObjectPose(o, r.pos, r.rot);
    const glm::vec3 centre = o.transform().TransformPoint(r.desc.center);
    r.object->setWorldTransform(MakeTransform(centre, r.mover ? glm::quat(1, 0, 0, 0) : r.rot));
    // Awake for its first step, so overlaps with other still objects are found once.
    r.object->forceActivationState(r.mover ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    r.awake = 2;
    if (r.body && r.body->parked) return;  // it enters with its body
    world->addCollisionObject(r.object, -1, -1);
    r.inWorld = true;
}

void Backend::Detach(ColliderRec& r, bool keepShape) {
    if (!r.attached) return;
    stale = true;
    if (r.body && !r.trigger) {
        BodyRec& b = *r.body;
        if (r.shape) {
            // A body simulated with this bare shape leaves the world until it is rebuilt: its
            // pairs hold algorithms made for that shape.
            if (b.bt->getCollisionShape() == r.shape) {
                if (b.inWorld) world->removeRigidBody(b.bt);
                b.inWorld = false;
                b.bt->setCollisionShape(b.compound);
                orderDirty = true;
            }
            b.compound->removeChildShape(r.shape);
            --b.solids;
        }
        b.dirty = true;
    }
    if (r.body) std::erase(r.body->colliders, &r);
    if (r.object) {
        if (r.inWorld) world->removeCollisionObject(r.object);
        delete r.object;
        r.object = nullptr;
    }
    r.inWorld = false;
    delete r.spare;
    r.spare = keepShape ? r.shape : nullptr;
    if (!keepShape) delete r.shape;
    r.shape = nullptr;
    r.attached = false;
}

// ---- joints ----

void Backend::TryBuildJoint(JointRec& j) {
    if (j.constraint || !j.joint) return;
    Joint& joint = *j.joint;
    RigidBody* self = joint.GetComponent<RigidBody>();
    if (!self || !self->rec_.rec) return;
    RigidBody* other = joint.connectedBody.Get();
    if (other && !other->rec_.rec) return;
    BodyRec* a = self->rec_.rec;
    BodyRec* b = other ? other->rec_.rec : nullptr;
    if (a == b || a->parked || (b && b->parked)) return;
    if (a->dirty) RebuildBody(*a);
    if (b && b->dirty) RebuildBody(*b);
    // One frame in world space at the anchor, its X along the twist axis, seen from each body.
    const Transform& t = joint.transform();
    const glm::vec3 anchor = t.TransformPoint(joint.anchor);
    glm::vec3 axis = t.TransformDirection(joint.axis);
    axis = glm::length(axis) > 1e-6f ? glm::normalize(axis) : glm::vec3(0, 1, 0);
    const glm::quat frameRot = glm::rotation(glm::vec3(1, 0, 0), axis);
    const btTransform frame = MakeTransform(anchor, frameRot);
    const btTransform inA = a->bt->getWorldTransform().inverse() * frame;
    btConeTwistConstraint* cone =
        b ? new btConeTwistConstraint(*a->bt, *b->bt, inA, b->bt->getWorldTransform().inverse() * frame)
          : new btConeTwistConstraint(*a->bt, inA);
    const float swing = glm::radians(std::clamp(joint.swingLimit, 0.0f, 180.0f));
    const float twist = glm::radians(std::clamp(joint.twistLimit, 0.0f, 180.0f));
    cone->setLimit(swing, swing, twist);
    j.constraint = cone;
    j.a = a;
    j.b = b;
    ++a->joints;
    if (b) ++b->joints;
    world->addConstraint(cone, true);
}

void Backend::DestroyJoint(JointRec& j) {
    if (!j.constraint) return;
    stale = true;
    world->removeConstraint(j.constraint);
    delete j.constraint;
    j.constraint = nullptr;
    if (j.a) --j.a->joints;
    if (j.b) --j.b->joints;
    j.a = j.b = nullptr;
}

// ---- step parts ----

void Backend::Flush() {
    if (!stale) return;
    // The lists are swapped with scratch ones, so their room is kept for the next time.
    if (!pendingBodies.empty()) {
        auto& list = scratch.bodies;
        list.swap(pendingBodies);
        for (RigidBody* rb : list)
            if (!rb->rec_.rec && rb->isActiveAndEnabled()) CreateBody(*rb);
        list.clear();
    }
    if (!pendingColliders.empty()) {
        auto& list = scratch.newColliders;
        list.swap(pendingColliders);
        // Movers first, so the colliders under them know they move with one (stable, in place).
        auto movers = list.begin();
        for (auto it = list.begin(); it != list.end(); ++it)
            if (dynamic_cast<CapsuleMover*>(*it)) std::rotate(movers++, it, it + 1);
        for (Collider* c : list)
            if (!c->rec_.rec && c->isActiveAndEnabled()) CreateCollider(*c);
        list.clear();
    }
    while (!reattach.empty()) {
        auto& list = scratch.reattach;
        list.swap(reattach);
        std::sort(list.begin(), list.end(),
                  [](const ColliderRec* x, const ColliderRec* y) { return x->id < y->id; });
        list.erase(std::unique(list.begin(), list.end()), list.end());
        for (ColliderRec* r : list) {
            Detach(*r);
            Attach(*r);
        }
        list.clear();
    }
    for (auto& b : bodies)
        if (b->dirty) RebuildBody(*b);
    for (auto& j : joints)
        if (!j->constraint) TryBuildJoint(*j);
    stale = false;
}

void Backend::RebuildBody(BodyRec& b) {
    RigidBody& rb = *b.rb;
    btRigidBody& bt = *b.bt;
    if (b.inWorld) world->removeRigidBody(&bt);
    for (ColliderRec* c : b.colliders)
        if (c->object && c->inWorld) {
            world->removeCollisionObject(c->object);
            c->inWorld = false;
        }
    b.kinematic = rb.isKinematic;
    b.gravity = rb.useGravity;
    b.mass = rb.mass;
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    b.sleepThreshold = rb.sleepThreshold;
    b.continuous = rb.collisionDetection != CollisionDetection::Discrete;
    b.freeze = rb.freezeRotation;
    float mass = rb.mass;
    if (!(mass > 0.0f) || !std::isfinite(mass)) {
        if (!b.badMassReported)
            spdlog::error("rigid body on '{}' has mass {}; using 1", rb.object().Path(), rb.mass);
        b.badMassReported = true;
        mass = 1.0f;
    }
    // Out of the world here, so no pair holds an algorithm made for the shape it had.
    bt.setCollisionShape(BodyShape(b));
    btVector3 inertia(0, 0, 0);
    if (!b.kinematic) {
        if (b.solids > 0)
            inertia = Inertia(b, mass);
        else
            inertia = btVector3(1, 1, 1) * (mass * 0.1f);
        bt.setMassProps(mass, inertia);
    } else {
        bt.setMassProps(0.0f, inertia);
    }
    int flags = bt.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    bt.setCollisionFlags(flags);
    bt.updateInertiaTensor();
    bt.setAngularFactor(b.freeze ? 0.0f : 1.0f);
    bt.setDamping(Damping(b.drag), Damping(b.angularDrag));
    bt.setSleepingThresholds(SleepSpeed(b.sleepThreshold), SleepSpeed(b.sleepThreshold));
    float threshold = 0.0f;
    if (b.continuous && !b.kinematic && b.solids > 0) {
        btVector3 lo, hi;
        bt.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 ext = hi - lo;
        threshold = std::max(1e-3f, 0.25f * std::min({ext.x(), ext.y(), ext.z()}));
    }
    bt.setCcdMotionThreshold(threshold);
    ObjectPose(rb.object(), b.pos, b.rot);
    // Also the interpolation pose: a kinematic body's velocity is measured from it.
    bt.setCenterOfMassTransform(MakeTransform(b.pos, b.rot));
    bt.setInterpolationWorldTransform(bt.getWorldTransform());
    if (b.kinematic) {
        bt.setLinearVelocity(btVector3(0, 0, 0));
        bt.setAngularVelocity(btVector3(0, 0, 0));
    }
    b.inWorld = !b.parked && !(b.kinematic && b.solids == 0);
    b.asleepSince = 0;
    NotePairRule(b);
    if (b.inWorld) {
        world->addRigidBody(&bt, -1, -1);
        bt.setGravity(b.gravity ? world->getGravity() : btVector3(0, 0, 0));
        bt.forceActivationState(ACTIVE_TAG);
        bt.activate(true);
    }
    if (!b.parked)
        for (ColliderRec* c : b.colliders)
            if (c->object && !c->inWorld) {
                world->addCollisionObject(c->object, -1, -1);
                c->inWorld = true;
            }
    b.dirty = false;
    orderDirty = true;
}

namespace {

// The per-step loops over bodies and colliders spend most of their time waiting for records
// scattered over the heap: each asks for what it reads a few records ahead, in stages (the record,
// then what it points at, then the object behind its component).
constexpr size_t kAhead = 8;

void Prefetch(const void* p, size_t bytes) {
    const char* at = static_cast<const char*>(p);
    // GCC drops __builtin_prefetch here at -O3; the instruction itself stays.
#if defined(__x86_64__) || defined(__i386__)
    for (const char* end = at + bytes; at < end; at += 64) asm volatile("prefetcht0 %0" : : "m"(*at));
#else
    for (const char* end = at + bytes; at < end; at += 64) __builtin_prefetch(at);
#endif
}

template <class List, class Get>
void PrefetchBodies(const List& list, size_t i, Get get) {
    if (i + 2 * kAhead < list.size()) Prefetch(get(list[i + 2 * kAhead]), sizeof(BodyRec));
    if (i + kAhead < list.size()) {
        const BodyRec& b = *get(list[i + kAhead]);
        Prefetch(b.bt, sizeof(btRigidBody));
        Prefetch(b.rb, sizeof(RigidBody));
    }
    if (i + kAhead / 2 < list.size()) Prefetch(&get(list[i + kAhead / 2])->rb->object(), sizeof(Object));
}

void PrefetchColliders(const std::vector<std::unique_ptr<ColliderRec>>& list, size_t i) {
    if (i + 2 * kAhead < list.size()) Prefetch(list[i + 2 * kAhead].get(), sizeof(ColliderRec));
    if (i + kAhead < list.size())
        if (const Collider* c = list[i + kAhead]->collider) Prefetch(c, 128);
    if (i + kAhead / 2 < list.size())
        if (const Collider* c = list[i + kAhead / 2]->collider) Prefetch(&c->object(), sizeof(Object));
}

}  // namespace

void Backend::Sync() {
    // Nothing moves transforms during the pass but the pending moves below, made through it.
    poses.Clear();
    const auto own = [](const std::unique_ptr<BodyRec>& p) { return p.get(); };
    for (size_t bi = 0; bi < bodies.size(); ++bi) {
        PrefetchBodies(bodies, bi, own);
        BodyRec& b = *bodies[bi];
        RigidBody& rb = *b.rb;
        btRigidBody& bt = *b.bt;
        NotePairRule(b);
        if (rb.isKinematic != b.kinematic ||
            (rb.collisionDetection != CollisionDetection::Discrete) != b.continuous ||
            rb.freezeRotation != b.freeze)
            b.dirty = true;
        if (b.dirty) {
            RebuildBody(b);
        } else if (!b.kinematic) {
            if (rb.useGravity != b.gravity) {
                b.gravity = rb.useGravity;
                bt.setGravity(b.gravity ? world->getGravity() : btVector3(0, 0, 0));
                bt.activate(true);
            }
            if (rb.mass != b.mass && rb.mass > 0.0f && std::isfinite(rb.mass)) {
                b.mass = rb.mass;
                bt.setMassProps(b.mass, b.solids > 0 ? Inertia(b, b.mass) : btVector3(1, 1, 1));
                bt.updateInertiaTensor();
            }
            if (rb.drag != b.drag || rb.angularDrag != b.angularDrag) {
                b.drag = rb.drag;
                b.angularDrag = rb.angularDrag;
                bt.setDamping(Damping(b.drag), Damping(b.angularDrag));
            }
            if (rb.sleepThreshold != b.sleepThreshold) {
                b.sleepThreshold = rb.sleepThreshold;
                bt.setSleepingThresholds(SleepSpeed(b.sleepThreshold), SleepSpeed(b.sleepThreshold));
            }
        } else {
            b.gravity = rb.useGravity;
        }
        // Poses: a kinematic body takes its transform; a dynamic one moved by code is placed anew.
        auto& p = rb.pending_;
        Transform& tr = rb.transform();
        if (p.any) {
            if (p.movePosition) poses.SetPosition(tr, *p.movePosition);
            if (p.moveRotation) poses.SetRotation(tr, *p.moveRotation);
            p.movePosition.reset();
            p.moveRotation.reset();
        }
        if (!b.inWorld || b.kinematic) {
            if (p.any) p = {};
            if (!b.inWorld) continue;  // a kinematic body with no solid: its pose is taken when it gets one
        }
        const glm::vec3 pos = poses.Position(tr);
        const glm::quat rot = poses.Rotation(tr);
        if (!Finite(pos) || !Finite(rot)) {
            spdlog::error("rigid body on '{}' has a non-finite pose; left where it was", rb.object().Path());
        } else if (!SamePose(pos, rot, b.pos, b.rot)) {
            b.pos = pos;
            b.rot = rot;
            if (b.kinematic)
                bt.setWorldTransform(MakeTransform(pos, rot));
            else
                bt.setCenterOfMassTransform(MakeTransform(pos, rot));
            bt.activate(true);
        }
        if (b.kinematic) continue;
        if (p.any) {
            glm::vec3 v = p.velocity ? *p.velocity : ToGlm(bt.getLinearVelocity());
            const glm::vec3 w = p.angularVelocity ? *p.angularVelocity : ToGlm(bt.getAngularVelocity());
            const bool changed = p.velocity || p.angularVelocity || p.deltaV != glm::vec3(0.0f);
            v += p.deltaV;
            if (changed && Finite(v) && Finite(w)) {
                bt.setLinearVelocity(ToBt(v));
                bt.setAngularVelocity(ToBt(w));
                bt.activate(true);
            }
            if (p.force != glm::vec3(0.0f) && Finite(p.force)) {
                bt.applyCentralForce(ToBt(p.force * b.mass));
                bt.activate(true);
            }
            p = {};
        }
        b.preStepVelocity = ToGlm(bt.getLinearVelocity());
    }
    // Colliders: a changed shape or scale is rebuilt; colliders with their own object follow it.
    // By index: a rebuilt collider that now belongs to a parked body leaves this list (the one
    // swapped into its place waits for the next step).
    for (size_t i = 0; i < colliders.size(); ++i) {
        PrefetchColliders(colliders, i);
        ColliderRec& r = *colliders[i];
        if (!r.attached || !r.collider) continue;
        Collider& c = *r.collider;
        const ShapeDesc now = c.shape();
        const Transform& tr = c.transform();
        const glm::vec3 scale = poses.LossyScale(tr);
        if (!SameShape(now, r.desc) || scale != r.scale) {
            Detach(r, true);  // its shape's room is used again
            Attach(r);
            continue;
        }
        if (!r.object || !r.inWorld) continue;
        const glm::vec3 pos = poses.Position(tr);
        const glm::quat rot = poses.Rotation(tr);
        if (!SamePose(pos, rot, r.pos, r.rot) && Finite(pos) && Finite(rot)) {
            r.pos = pos;
            r.rot = rot;
            const glm::vec3 centre = poses.TransformPoint(tr, r.desc.center);
            r.object->setWorldTransform(MakeTransform(centre, r.mover ? glm::quat(1, 0, 0, 0) : rot));
            world->updateSingleAabb(r.object);
            if (!r.mover) r.object->forceActivationState(ACTIVE_TAG);
            r.awake = 1;
        } else if (r.awake > 0 && --r.awake == 0 && !r.mover) {
            r.object->forceActivationState(ISLAND_SLEEPING);
        }
    }
    for (auto& b : bodies)
        if (b->dirty) RebuildBody(*b);
}

void Backend::WriteBack() {
    if (orderDirty) {
        // Dynamic bodies in the world, parents before children (by depth, stable, in place).
        writeOrder.clear();
        int deepest = 0;
        for (auto& b : bodies) {
            if (b->kinematic || !b->inWorld) continue;
            b->depth = 0;
            for (const Object* o = b->rb->object().parent(); o; o = o->parent()) ++b->depth;
            deepest = std::max(deepest, b->depth);
        }
        for (int d = 0; d <= deepest; ++d)
            for (auto& b : bodies)
                if (!b->kinematic && b->inWorld && b->depth == d) writeOrder.push_back(b.get());
        orderDirty = false;
    }
    auto& park = scratch.park;
    park.clear();
    poses.Clear();  // the same poses as the sync's, but cheap to be sure of
    const bool recheck = boundsChanged;
    boundsChanged = false;
    auto outside = [&](const glm::vec3& p) {
        return hasBounds &&
               (glm::any(glm::lessThan(p, boundsMin)) || glm::any(glm::greaterThan(p, boundsMax)));
    };
    for (size_t i = 0; i < writeOrder.size(); ++i) {
        PrefetchBodies(writeOrder, i, [](BodyRec* p) { return p; });
        BodyRec* b = writeOrder[i];
        const RigidBody& rb = *b->rb;
        const bool parkable = b->joints == 0;
        if (!b->bt->isActive()) {
            if (!b->asleepSince) b->asleepSince = step;
            if (parkable && (rb.parkAtRest || (recheck && rb.parkOutsideBounds && outside(b->pos))))
                park.push_back(b);
            continue;
        }
        b->asleepSince = 0;
        const btTransform& t = b->bt->getWorldTransform();
        const glm::vec3 pos = ToGlm(t.getOrigin());
        const glm::quat rot = ToGlm(t.getRotation());
        if (!Finite(pos) || !Finite(rot)) continue;
        Transform& tr = b->rb->transform();
        poses.SetPosition(tr, pos);
        poses.SetRotation(tr, rot);
        b->pos = pos;
        b->rot = rot;
        if (parkable && rb.parkOutsideBounds && outside(pos)) park.push_back(b);
    }
    if (!park.empty()) Park(park);
}

void Backend::Park(const std::vector<BodyRec*>& list) {
    for (BodyRec* b : list) {
        if (b->parked) continue;
        if (b->inWorld) world->removeRigidBody(b->bt);
        b->inWorld = false;
        for (ColliderRec* c : b->colliders) {
            if (c->object && c->inWorld) world->removeCollisionObject(c->object);
            if (c->object) c->inWorld = false;
            c->leaving = true;
        }
        b->bt->setLinearVelocity(btVector3(0, 0, 0));
        b->bt->setAngularVelocity(btVector3(0, 0, 0));
        b->bt->clearForces();
        b->parked = true;
        b->asleepSince = 0;
        Transfer(bodies, parkedBodies, *b);
        for (ColliderRec* c : b->colliders) PlaceCollider(*c);
    }
    orderDirty = true;
    DropPairs([](const ColliderRec& r) { return r.leaving; }, false);
    for (BodyRec* b : list)
        for (ColliderRec* c : b->colliders) c->leaving = false;
}

void Backend::Unpark(BodyRec& b) {
    if (!b.parked) return;
    b.parked = false;
    Transfer(parkedBodies, bodies, b);
    for (ColliderRec* c : b.colliders) PlaceCollider(*c);
    b.dirty = true;  // the rebuild puts it back where its object is now
    stale = true;
}

btCollisionObject* ObjectOf(const ColliderRec& r) {
    if (r.object) return r.object;
    return r.body && !r.trigger && r.shape ? r.body->bt : nullptr;
}

bool Backend::Quiet(const btCollisionObject* o) const {
    if (!o || !o->getBroadphaseHandle() || o->isActive()) return false;
    // A body that fell asleep during this step had its contacts read before it did.
    if (o->getUserIndex() == kBodyObject)
        return static_cast<const BodyRec*>(o->getUserPointer())->asleepSince != step;
    return true;
}

bool Backend::Quiet(const ColliderRec& r) const {
    return Quiet(ObjectOf(r));
}

ColliderRec* Backend::ColliderOf(const btCollisionObject* o, int childIndex) const {
    if (o->getUserIndex() == kColliderObject) return static_cast<ColliderRec*>(o->getUserPointer());
    if (o->getUserIndex() != kBodyObject) return nullptr;
    auto* b = static_cast<BodyRec*>(o->getUserPointer());
    const btCollisionShape* shape = o->getCollisionShape();
    if (shape != b->compound) return static_cast<ColliderRec*>(shape->getUserPointer());
    const int n = b->compound->getNumChildShapes();
    if (n == 0) return nullptr;
    if (childIndex < 0 || childIndex >= n) childIndex = 0;
    return static_cast<ColliderRec*>(b->compound->getChildShape(childIndex)->getUserPointer());
}

void Backend::StepWorld(float dt) {
    if (beforeStep) beforeStep();
    auto& pairs = *static_cast<PairFilter*>(filter);
    pairs.stepping = true;
    world->stepSimulation(dt, 0, dt);
    pairs.stepping = false;
    if (afterStep) afterStep();
}

void Backend::GatherContacts() {
    contacts.clear();
    const int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        // Both sides asleep: the pair keeps the state the last step found (see DispatchCalls).
        if (Quiet(m->getBody0()) && Quiet(m->getBody1())) continue;
        const ColliderRec* lastA = nullptr;
        const ColliderRec* lastB = nullptr;
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            if (p.getDistance() > kTouchDistance) continue;
            ColliderRec* a = ColliderOf(m->getBody0(), p.m_index0);
            ColliderRec* b = ColliderOf(m->getBody1(), p.m_index1);
            if (!a || !b || a == b || !a->collider || !b->collider) continue;
            if (a == lastA && b == lastB) continue;  // one entry per run of points of a pair
            lastA = a;
            lastB = b;
            if (a->id > b->id) std::swap(a, b);
            contacts.push_back({PairKey(a->id, b->id), uint32_t(contacts.size()), a, b, m});
        }
    }
    // By pair, in the order found within one (std::sort: a stable sort would take a buffer).
    std::sort(contacts.begin(), contacts.end(), [](const Contact& x, const Contact& y) {
        return x.key != y.key ? x.key < y.key : x.seq < y.seq;
    });
}

void Backend::PointsOf(const Contact& c, std::vector<ContactPoint>& out) const {
    const btPersistentManifold& m = *c.manifold;
    for (int k = 0; k < m.getNumContacts(); ++k) {
        const btManifoldPoint& p = m.getContactPoint(k);
        if (p.getDistance() > kTouchDistance) continue;
        const ColliderRec* x = ColliderOf(m.getBody0(), p.m_index0);
        const ColliderRec* y = ColliderOf(m.getBody1(), p.m_index1);
        if (!((x == c.a && y == c.b) || (x == c.b && y == c.a))) continue;
        ContactPoint cp;
        cp.point = ToGlm((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
        cp.normal = ToGlm(x == c.a ? p.m_normalWorldOnB : -p.m_normalWorldOnB);
        cp.separation = p.getDistance();
        out.push_back(cp);
    }
}

}  // namespace engine::detail
