#pragma once
// The bare physics library stepping the same bodies as the engine's world, for the peak-scene
// benchmark. Before each of its steps it is brought to the engine world's state at the same
// moment: every object in that world is mirrored by one of its own (its own copies of the shapes,
// of the same kinds and dimensions; the same masses, inertia, damping, sleeping thresholds and
// state, gravity, continuous detection and flags; joints as the same cone-twist constraints),
// made when it appears, dropped when it leaves, made anew when its shape changes. Sharing the
// engine's shape objects instead would leave a mirror holding a shape the engine has freed (or a
// new one at the same address) until the next sync.
// Which pairs may touch is said the library's own way, by group and mask bits per kind of object,
// the rule the engine's pair filter follows, and a filter callback for the project's layer rule
// (solids of two layers that ignore each other, such as two weapons, never meet). The engine's queries of a
// frame are replayed on it with the library's stock callbacks. Nothing of the engine runs in its timed part:
// the step and the queries.
// Its memory is the library's default, as in a program of its own: every request it makes goes
// straight to the heap (physics_memory::DirectToHeap), past the engine's pool, which the library's
// hook puts in front of both worlds of the process.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/tags_layers.h"
#include "engine/physics/physics_backend.h"
#include "engine/physics/physics_memory.h"
#include "engine/physics/rigid_body.h"

namespace bench {

class RawPeak {
  public:
    explicit RawPeak(const engine::TagsAndLayers& layers) : filter_(layers) {
        const Heap heap;
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 16384;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 16384;
        config_ = std::make_unique<btDefaultCollisionConfiguration>(info);
        dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
        broadphase_ = std::make_unique<btDbvtBroadphase>();
        solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
        world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                           solver_.get(), config_.get());
        world_->setForceUpdateAllAabbs(false);
        world_->getPairCache()->setOverlapFilterCallback(&filter_);
    }
    ~RawPeak() {
        const Heap heap;
        for (auto& [from, c] : constraints_) world_->removeConstraint(c.get());
        for (auto& [from, m] : mirrors_) Remove(*m.object);
    }

    // Brings the mirror to `ours` as it is now (untimed by the caller).
    void Sync(btDiscreteDynamicsWorld& ours) {
        const Heap heap;
        world_->setGravity(ours.getGravity());
        ++generation_;
        btCollisionObjectArray& objects = ours.getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i) Mirror(*objects[i]);
        // Joints first out, so no constraint outlives its bodies.
        for (auto it = constraints_.begin(); it != constraints_.end();)
            if (!Present(ours, it->first) || !mirrors_.count(&it->first->getRigidBodyA()) ||
                !mirrors_.count(&it->first->getRigidBodyB())) {
                world_->removeConstraint(it->second.get());
                it = constraints_.erase(it);
            } else {
                ++it;
            }
        for (auto it = mirrors_.begin(); it != mirrors_.end();)
            if (it->second.seen != generation_) {
                DropConstraintsOf(*it->second.object);
                Remove(*it->second.object);
                it = mirrors_.erase(it);
            } else {
                ++it;
            }
        for (int i = 0; i < ours.getNumConstraints(); ++i) MirrorConstraint(*ours.getConstraint(i));
    }

    void Step(float dt) {
        const Heap heap;
        world_->stepSimulation(dt, 0, dt);
    }

    // The engine's queries of a frame, asked again with the library's stock callbacks.
    int Replay(const std::vector<engine::detail::QueryRecord>& queries) {
        const Heap heap;
        int hits = 0;
        using Q = engine::detail::QueryRecord;
        for (const Q& q : queries) {
            const btVector3 a(q.a.x, q.a.y, q.a.z), b(q.b.x, q.b.y, q.b.z);
            switch (q.kind) {
                case Q::Ray: {
                    btCollisionWorld::ClosestRayResultCallback cb(a, b);
                    Prepare(cb);
                    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
                    world_->rayTest(a, b, cb);
                    hits += cb.hasHit();
                    break;
                }
                case Q::RayAll: {
                    btCollisionWorld::AllHitsRayResultCallback cb(a, b);
                    Prepare(cb);
                    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
                    world_->rayTest(a, b, cb);
                    hits += cb.m_collisionObjects.size();
                    break;
                }
                case Q::Sphere: {
                    btSphereShape sphere(q.radius);
                    hits += Touching(sphere, a);
                    break;
                }
                case Q::Sweep: {
                    btCapsuleShape capsule(q.radius, std::max(0.0f, 2.0f * (q.halfHeight - q.radius)));
                    btCollisionWorld::ClosestConvexResultCallback cb(a, b);
                    Prepare(cb);
                    world_->convexSweepTest(&capsule, btTransform(btQuaternion::getIdentity(), a),
                                            btTransform(btQuaternion::getIdentity(), b), cb, 0.0f);
                    hits += cb.hasHit();
                    break;
                }
                case Q::Penetration: {
                    btCapsuleShape capsule(q.radius, std::max(0.0f, 2.0f * (q.halfHeight - q.radius)));
                    hits += Touching(capsule, a);
                    break;
                }
            }
        }
        return hits;
    }

    int objectCount() const { return world_->getNumCollisionObjects(); }

  private:
    using Heap = engine::physics_memory::DirectToHeap;

    // Kinds of object, as group bits; a pair is tested when each side's group is in the other's mask.
    enum : int {
        kStatic = 1 << 6,
        kDynamic = 1 << 7,
        kKinematic = 1 << 8,
        kTrigger = 1 << 9,
        kMover = 1 << 10,
        kQuery = 1 << 11
    };

    // Shapes before the object, so the object (already out of the world) goes first.
    // The library's group and mask test, then the layer rule between solids (the object's user
    // index holds its layer). Triggers and movers meet whatever their masks allow.
    struct LayerFilter : btOverlapFilterCallback {
        explicit LayerFilter(const engine::TagsAndLayers& l) : layers(l) {}
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
                !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
                return false;
            constexpr int kAnyLayer = kTrigger | kMover | kQuery;
            if ((p0->m_collisionFilterGroup | p1->m_collisionFilterGroup) & kAnyLayer) return true;
            return layers.LayersCollide(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserIndex(),
                                        static_cast<btCollisionObject*>(p1->m_clientObject)->getUserIndex());
        }
        const engine::TagsAndLayers& layers;
    };

    struct Twin {
        std::vector<uint32_t> shapeKey;                         // what the shapes were copied from (ShapeKey)
        std::vector<std::unique_ptr<btCollisionShape>> shapes;  // the root shape first
        std::unique_ptr<btCollisionObject> object;
        int group = 0;
        uint64_t seen = 0;
    };

    // The kind and every dimension of a shape (children, their poses and margins included), as
    // bits: equal keys, equal shapes.
    static void ShapeKey(const btCollisionShape& s, std::vector<uint32_t>& key) {
        const auto put = [&](btScalar f) { key.push_back(std::bit_cast<uint32_t>(f)); };
        const auto putV = [&](const btVector3& v) {
            put(v.x());
            put(v.y());
            put(v.z());
        };
        key.push_back(uint32_t(s.getShapeType()));
        put(s.getMargin());
        putV(s.getLocalScaling());
        switch (s.getShapeType()) {
            case BOX_SHAPE_PROXYTYPE:
            case SPHERE_SHAPE_PROXYTYPE:
            case CAPSULE_SHAPE_PROXYTYPE: {
                const auto& convex = static_cast<const btConvexInternalShape&>(s);
                putV(convex.getImplicitShapeDimensions());
                if (s.getShapeType() == CAPSULE_SHAPE_PROXYTYPE)
                    key.push_back(uint32_t(static_cast<const btCapsuleShape&>(s).getUpAxis()));
                return;
            }
            case CONVEX_HULL_SHAPE_PROXYTYPE: {
                const auto& hull = static_cast<const btConvexHullShape&>(s);
                key.push_back(uint32_t(hull.getNumPoints()));
                for (int i = 0; i < hull.getNumPoints(); ++i) putV(hull.getUnscaledPoints()[i]);
                return;
            }
            case COMPOUND_SHAPE_PROXYTYPE: {
                const auto& compound = static_cast<const btCompoundShape&>(s);
                key.push_back(uint32_t(compound.getNumChildShapes()));
                key.push_back(compound.getDynamicAabbTree() != nullptr);
                for (int i = 0; i < compound.getNumChildShapes(); ++i) {
                    const btTransform& t = compound.getChildTransform(i);
                    for (int r = 0; r < 3; ++r) putV(t.getBasis()[r]);
                    putV(t.getOrigin());
                    ShapeKey(*compound.getChildShape(i), key);
                }
                return;
            }
            default:
                throw std::runtime_error("raw peak: no copy for shape type " +
                                         std::to_string(s.getShapeType()));
        }
    }

    // A copy of s with the same dimensions, built as the engine builds it; the copy and its
    // children are appended to `owned`.
    static btCollisionShape* CopyShape(const btCollisionShape& s,
                                       std::vector<std::unique_ptr<btCollisionShape>>& owned) {
        std::unique_ptr<btCollisionShape> made;
        switch (s.getShapeType()) {
            case BOX_SHAPE_PROXYTYPE:
            case SPHERE_SHAPE_PROXYTYPE:
            case CAPSULE_SHAPE_PROXYTYPE: {
                const auto& from = static_cast<const btConvexInternalShape&>(s);
                btConvexInternalShape* to = nullptr;
                if (s.getShapeType() == BOX_SHAPE_PROXYTYPE)
                    to = new btBoxShape(btVector3(1, 1, 1));
                else if (s.getShapeType() == SPHERE_SHAPE_PROXYTYPE)
                    to = new btSphereShape(1.0f);
                else if (const int axis = static_cast<const btCapsuleShape&>(s).getUpAxis(); axis == 0)
                    to = new btCapsuleShapeX(1.0f, 1.0f);
                else if (axis == 2)
                    to = new btCapsuleShapeZ(1.0f, 1.0f);
                else
                    to = new btCapsuleShape(1.0f, 1.0f);
                made.reset(to);
                to->setLocalScaling(from.getLocalScaling());
                to->setMargin(from.getMargin());
                to->setImplicitShapeDimensions(from.getImplicitShapeDimensions());
                break;
            }
            case CONVEX_HULL_SHAPE_PROXYTYPE: {
                const auto& from = static_cast<const btConvexHullShape&>(s);
                auto* to = new btConvexHullShape();
                made.reset(to);
                to->setLocalScaling(from.getLocalScaling());
                for (int i = 0; i < from.getNumPoints(); ++i)
                    to->addPoint(from.getUnscaledPoints()[i], false);
                // The local box with the default margin, then the margin: the engine's order.
                to->recalcLocalAabb();
                to->setMargin(from.getMargin());
                break;
            }
            case COMPOUND_SHAPE_PROXYTYPE: {
                const auto& from = static_cast<const btCompoundShape&>(s);
                auto* to =
                    new btCompoundShape(from.getDynamicAabbTree() != nullptr, from.getNumChildShapes());
                made.reset(to);
                owned.push_back(std::move(made));
                for (int i = 0; i < from.getNumChildShapes(); ++i)
                    to->addChildShape(from.getChildTransform(i), CopyShape(*from.getChildShape(i), owned));
                to->setLocalScaling(from.getLocalScaling());
                to->setMargin(from.getMargin());
                return to;
            }
            default:
                throw std::runtime_error("raw peak: no copy for shape type " +
                                         std::to_string(s.getShapeType()));
        }
        owned.push_back(std::move(made));
        return owned.back().get();
    }

    template <class Callback>
    static void Prepare(Callback& cb) {
        cb.m_collisionFilterGroup = kQuery;
        cb.m_collisionFilterMask = -1;
    }

    struct Counter : btCollisionWorld::ContactResultCallback {
        int n = 0;
        btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            ++n;
            return 0;
        }
    };
    int Touching(btCollisionShape& shape, const btVector3& at) {
        btCollisionObject query;
        query.setCollisionShape(&shape);
        query.setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        Counter cb;
        Prepare(cb);
        world_->contactTest(&query, cb);
        return cb.n;
    }

    // The engine's own pair rule, said as groups: statics meet dynamic bodies; bodies meet bodies;
    // trigger volumes meet every body, mover and trigger; a mover's capsule meets triggers only.
    static int Group(const btCollisionObject& o) {
        using namespace engine::detail;
        if (o.getUserIndex() == kColliderObject) {
            auto* c = static_cast<const ColliderRec*>(o.getUserPointer());
            if (c->mover) return kMover;
            if (c->trigger) return kTrigger;
            if (c->body) return c->body->kinematic ? kKinematic : kDynamic;
            return kStatic;
        }
        return o.isStaticOrKinematicObject() ? kKinematic : kDynamic;
    }
    static int Layer(const btCollisionObject& o) {
        using namespace engine::detail;
        if (o.getUserIndex() == kColliderObject) {
            auto* c = static_cast<const ColliderRec*>(o.getUserPointer());
            return c->collider ? c->collider->object().layer : -1;
        }
        if (o.getUserIndex() == kBodyObject) {
            auto* b = static_cast<const BodyRec*>(o.getUserPointer());
            return b->rb ? b->rb->object().layer : -1;
        }
        return -1;
    }
    static int Mask(int group) {
        switch (group) {
            case kStatic:
                return kDynamic | kTrigger | kQuery;
            case kDynamic:
                return kStatic | kDynamic | kKinematic | kTrigger | kQuery;
            case kKinematic:
                return kDynamic | kKinematic | kTrigger | kQuery;
            case kTrigger:
                return kDynamic | kKinematic | kTrigger | kMover | kQuery;
            default:
                return kTrigger | kQuery;
        }
    }

    void Mirror(const btCollisionObject& from) {
        auto it = mirrors_.find(&from);
        const int group = Group(from);
        key_.clear();
        ShapeKey(*from.getCollisionShape(), key_);
        if (it != mirrors_.end() && (it->second.shapeKey != key_ || it->second.group != group)) {
            DropConstraintsOf(*it->second.object);
            Remove(*it->second.object);
            mirrors_.erase(it);
            it = mirrors_.end();
        }
        if (it == mirrors_.end()) {
            Twin m;
            m.shapeKey = key_;
            btCollisionShape* shape = CopyShape(*from.getCollisionShape(), m.shapes);
            m.group = group;
            if (const btRigidBody* body = btRigidBody::upcast(&from)) {
                btRigidBody::btRigidBodyConstructionInfo ci(0.0f, nullptr, shape);
                m.object = std::make_unique<btRigidBody>(ci);
                m.object->setUserIndex(Layer(from));  // before it enters, for the filter
                Copy(*body, static_cast<btRigidBody&>(*m.object));
                m.object->setCollisionFlags(from.getCollisionFlags());  // kinematic or not, before it enters
                world_->addRigidBody(static_cast<btRigidBody*>(m.object.get()), group, Mask(group));
            } else {
                m.object = std::make_unique<btCollisionObject>();
                m.object->setUserIndex(Layer(from));
                m.object->setCollisionShape(shape);
                m.object->setCollisionFlags(from.getCollisionFlags());
                world_->addCollisionObject(m.object.get(), group, Mask(group));
            }
            it = mirrors_.emplace(&from, std::move(m)).first;
            byMirror_[it->second.object.get()] = &from;
        }
        Twin& m = it->second;
        m.seen = generation_;
        btCollisionObject& to = *m.object;
        to.setUserIndex(Layer(from));
        if (const btRigidBody* body = btRigidBody::upcast(&from)) Copy(*body, static_cast<btRigidBody&>(to));
        to.setWorldTransform(from.getWorldTransform());
        to.setInterpolationWorldTransform(from.getInterpolationWorldTransform());
        to.setInterpolationLinearVelocity(from.getInterpolationLinearVelocity());
        to.setInterpolationAngularVelocity(from.getInterpolationAngularVelocity());
        to.setCollisionFlags(from.getCollisionFlags());
        to.forceActivationState(from.getActivationState());
        to.setDeactivationTime(from.getDeactivationTime());
        to.setFriction(from.getFriction());
        to.setRestitution(from.getRestitution());
        to.setRollingFriction(from.getRollingFriction());
        to.setContactProcessingThreshold(from.getContactProcessingThreshold());
        to.setCcdMotionThreshold(from.getCcdMotionThreshold());
        // The library's own continuous detection: a swept sphere inside the shape.
        float swept = 0.0f;
        if (from.getCcdMotionThreshold() > 0.0f) {
            btVector3 lo, hi;
            from.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
            const btVector3 ext = hi - lo;
            swept = 0.5f * std::min({ext.x(), ext.y(), ext.z()});
        }
        to.setCcdSweptSphereRadius(swept);
        // Boxes of objects that the step leaves alone (asleep) follow here; those of active
        // objects are the timed step's work, as they are in the engine's.
        if (!to.isActive()) world_->updateSingleAabb(&to);
    }

    static void Copy(const btRigidBody& from, btRigidBody& to) {
        const btScalar inv = from.getInvMass();
        to.setMassProps(inv > 0 ? 1.0f / inv : 0.0f, from.getLocalInertia());
        to.setCenterOfMassTransform(from.getCenterOfMassTransform());
        to.setLinearVelocity(from.getLinearVelocity());
        to.setAngularVelocity(from.getAngularVelocity());
        to.setDamping(from.getLinearDamping(), from.getAngularDamping());
        to.setSleepingThresholds(from.getLinearSleepingThreshold(), from.getAngularSleepingThreshold());
        to.setAngularFactor(from.getAngularFactor());
        to.setLinearFactor(from.getLinearFactor());
        to.setFlags(from.getFlags());
        to.setGravity(from.getGravity());
        to.updateInertiaTensor();
        to.clearForces();
        to.applyCentralForce(from.getTotalForce());
        to.applyTorque(from.getTotalTorque());
    }

    void MirrorConstraint(btTypedConstraint& from) {
        if (constraints_.count(&from) || from.getConstraintType() != CONETWIST_CONSTRAINT_TYPE) return;
        auto a = mirrors_.find(&from.getRigidBodyA());
        auto b = mirrors_.find(&from.getRigidBodyB());
        if (a == mirrors_.end() || b == mirrors_.end()) return;
        auto& cone = static_cast<btConeTwistConstraint&>(from);
        auto made = std::make_unique<btConeTwistConstraint>(static_cast<btRigidBody&>(*a->second.object),
                                                            static_cast<btRigidBody&>(*b->second.object),
                                                            cone.getAFrame(), cone.getBFrame());
        made->setLimit(cone.getSwingSpan1(), cone.getSwingSpan2(), cone.getTwistSpan());
        world_->addConstraint(made.get(), true);
        constraints_.emplace(&from, std::move(made));
    }

    static bool Present(btDiscreteDynamicsWorld& ours, const btTypedConstraint* c) {
        for (int i = 0; i < ours.getNumConstraints(); ++i)
            if (ours.getConstraint(i) == c) return true;
        return false;
    }

    void DropConstraintsOf(const btCollisionObject& mirror) {
        for (auto it = constraints_.begin(); it != constraints_.end();)
            if (&it->second->getRigidBodyA() == &mirror || &it->second->getRigidBodyB() == &mirror) {
                world_->removeConstraint(it->second.get());
                it = constraints_.erase(it);
            } else {
                ++it;
            }
    }

    void Remove(btCollisionObject& o) {
        byMirror_.erase(&o);
        if (btRigidBody* body = btRigidBody::upcast(&o))
            world_->removeRigidBody(body);
        else
            world_->removeCollisionObject(&o);
    }

    LayerFilter filter_;
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unordered_map<const btCollisionObject*, Twin> mirrors_;
    std::unordered_map<const btCollisionObject*, const btCollisionObject*> byMirror_;
    std::unordered_map<const btTypedConstraint*, std::unique_ptr<btTypedConstraint>> constraints_;
    std::vector<uint32_t> key_;  // scratch for ShapeKey
    uint64_t generation_ = 0;
};

}  // namespace bench
