#pragma once
// Internal to engine/physics: the world's records of bodies, colliders and joints, shared by its
// source files. Bullet types are only declared here; the game never includes this file.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/block_pool.h"
#include "engine/core/identity.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"

class btCollisionObject;
class btPersistentManifold;
class btCollisionShape;
class btCompoundShape;
class btRigidBody;
class btTypedConstraint;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btDbvtBroadphase;
class btSequentialImpulseConstraintSolver;
class btOverlapFilterCallback;
class btTransform;
class btDiscreteDynamicsWorld;

namespace engine {
class Engine;
class PhysicsWorld;
class RigidBody;
class Joint;
class Object;
}  // namespace engine

namespace engine::detail {

struct BodyRec;

// What a Bullet object's user index says its user pointer is.
enum ObjectKind : int { kBodyObject = 1, kColliderObject = 2 };

// Records come and go with every fragment and pooled body, and the step walks them all: blocks of
// the physics pool's reserved room, lowest address first, beside one another in the order made.
void* TakeRecord(size_t bytes);
void GiveBackRecord(void* rec) noexcept;

struct ColliderRec {
    static void* operator new(size_t bytes) { return TakeRecord(bytes); }
    static void operator delete(void* rec) noexcept { GiveBackRecord(rec); }
    Collider* collider = nullptr;
    uint32_t id = 0;
    size_t index = 0;         // in Backend::colliders, or parkedColliders when parkedList
    bool parkedList = false;  // its body is parked: not looked at by the step
    BodyRec* body = nullptr;  // the body it moves with
    bool trigger = false;
    bool mover = false;       // the capsule of a capsule mover
    bool moverOwned = false;  // no body, but a mover at or above it
    const Collider* moverOwner = nullptr;
    bool attached = false;  // Bullet parts built
    btCollisionShape* shape = nullptr;
    btCollisionShape* spare = nullptr;    // the last shape, between a Detach and Attach of a rescale
    btCollisionObject* object = nullptr;  // own object, when not a child of its body's compound
    bool inWorld = false;
    int awake = 0;   // own object: steps it stays awake (it moved or just entered)
    ShapeDesc desc;  // as built
    glm::vec3 scale{1.0f};
    glm::vec3 pos{0.0f};  // own object: the transform pose last taken
    glm::quat rot{1.0f, 0.0f, 0.0f, 0.0f};
    bool leaving = false;  // its pairs are being dropped (its body is being parked)
};

// A body's Bullet shape is the bare shape of its one solid when that sits at the body's origin
// and orientation; otherwise the compound, which holds every solid at its pose about the origin.
struct BodyRec {
    static void* operator new(size_t bytes) { return TakeRecord(bytes); }
    static void operator delete(void* rec) noexcept { GiveBackRecord(rec); }
    RigidBody* rb = nullptr;
    size_t index = 0;  // in Backend::bodies, or parkedBodies while parked
    btRigidBody* bt = nullptr;
    btCompoundShape* compound = nullptr;  // the solids; the body's shape unless one bare one serves
    // Solids in the compound and triggers with own objects.
    std::vector<ColliderRec*, BlockAllocator<ColliderRec*>> colliders;
    int solids = 0;
    int joints = 0;  // constraints built on it: a tied body is never parked
    bool inWorld = false;
    bool parked = false;       // out of the world until it is handed out again
    uint64_t asleepSince = 0;  // the step it was first seen asleep at; 0 while awake
    bool dirty = true;         // flags, shape or mass changed: rebuilt before the next step
    // Settings as applied to Bullet.
    bool kinematic = false;
    bool gravity = true;
    bool continuous = false;
    bool freeze = false;
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.0f;
    float sleepThreshold = 0.1f;
    bool badMassReported = false;
    int depth = 0;
    glm::vec3 pos{0.0f};  // pose last taken from or written to the transform
    glm::quat rot{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 preStepVelocity{0.0f};
};

struct JointRec {
    Joint* joint = nullptr;
    btTypedConstraint* constraint = nullptr;
    BodyRec* a = nullptr;
    BodyRec* b = nullptr;
};

// Two colliders touching in one manifold after a step (ids ordered a < b). Their points are read
// from the manifold only when a call needs them.
struct Contact {
    uint64_t key = 0;
    uint32_t seq = 0;  // order found in, so sorting keeps it within a pair
    ColliderRec* a = nullptr;
    ColliderRec* b = nullptr;
    const btPersistentManifold* manifold = nullptr;
};

// A pair touching after the last step. The records outlive their entry: a collider leaving the
// world takes its pairs out of the lists first.
struct PairRec {
    uint64_t key = 0;
    ColliderRec* a = nullptr;
    ColliderRec* b = nullptr;
};

// Two colliders that get a call; only a is told when oneSided.
struct CallPair {
    Ref<Collider> a;
    Ref<Collider> b;
    bool oneSided = false;
};

// A new collision found by a step: its points are points[first, first + count).
struct NewHit {
    Ref<Collider> a;
    Ref<Collider> b;
    size_t first = 0;
    size_t count = 0;
    glm::vec3 velocityA{0.0f};
    glm::vec3 velocityB{0.0f};
};

// Lists the step fills and empties again; kept between steps so a steady step allocates nothing.
struct Scratch {
    std::vector<PairRec> triggers;  // awake pairs found by this step
    std::vector<PairRec> collisions;
    std::vector<PairRec> carry;  // the last step's pairs whose sides both sleep
    std::vector<PairRec> merged;
    std::vector<CallPair> stays;
    std::vector<CallPair> enters;
    std::vector<CallPair> exits;
    std::vector<NewHit> hits;
    std::vector<ContactPoint> points;  // normals towards the hit's a
    std::vector<Component*> listeners;
    Collision toA;
    Collision toB;
    std::vector<BodyRec*> park;
    std::vector<RigidBody*> bodies;
    std::vector<Collider*> newColliders;
    std::vector<ColliderRec*> reattach;
    std::vector<ColliderRec*> detaching;  // a destroyed body's colliders
};

// A query as the world was asked it, for benchmarks that replay a frame's queries elsewhere.
struct QueryRecord {
    enum Kind { Ray, RayAll, Sphere, Sweep, Penetration };
    Kind kind = Ray;
    glm::vec3 a{0.0f};  // ray and sweep start, sphere centre, penetration point
    glm::vec3 b{0.0f};  // ray and sweep end
    float radius = 0.0f;
    float halfHeight = 0.0f;  // capsules
};

struct Backend {
    // Bodies a scene may hold before a list or the library's reserved room has to grow.
    static constexpr size_t kRoomForBodies = 2048;
    explicit Backend(PhysicsWorld& world);
    ~Backend();
    // The world's records, for benchmarks that compare it with the bare library.
    static Backend& Of(PhysicsWorld& world);
    // Benchmarks only: every query is appended here when set; called just before and just after
    // each world step (the library's stepping alone, nothing of ours in between).
    std::vector<QueryRecord>* queryLog = nullptr;
    std::function<void()> beforeStep;
    std::function<void()> afterStep;

    PhysicsWorld& owner;
    btDefaultCollisionConfiguration* config = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    btDbvtBroadphase* broadphase = nullptr;
    btSequentialImpulseConstraintSolver* solver = nullptr;
    btOverlapFilterCallback* filter = nullptr;
    btDiscreteDynamicsWorld* world = nullptr;

    // Records in no set order (removal swaps the last one in). Those of parked bodies are kept
    // apart, so a step never looks at them.
    std::vector<std::unique_ptr<ColliderRec>> colliders;
    std::vector<std::unique_ptr<BodyRec>> bodies;
    std::vector<std::unique_ptr<ColliderRec>> parkedColliders;
    std::vector<std::unique_ptr<BodyRec>> parkedBodies;
    std::vector<std::unique_ptr<JointRec>> joints;
    std::vector<BodyRec*> writeOrder;  // dynamic bodies, parents before children
    bool orderDirty = true;
    bool stale = true;  // something waits for Flush
    uint32_t nextId = 1;
    uint64_t step = 0;  // the step being run (counts from 1)

    // Where parkable bodies may be (min, max, grown by the margin); none: nothing leaves.
    bool hasBounds = false;
    bool boundsChanged = false;
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};

    std::vector<RigidBody*> pendingBodies;
    std::vector<Collider*> pendingColliders;
    std::vector<ColliderRec*> reattach;  // colliders whose body went away

    std::vector<PairRec> triggerPairs;  // touching now, sorted by key
    std::vector<PairRec> collisionPairs;
    std::vector<CallPair> pendingExits;
    std::vector<Contact> contacts;  // found by the last step, sorted by key then seq
    Scratch scratch;
    PoseCache poses;  // parents' world poses, for one sync or write-back pass

    // Records.
    BodyRec* CreateBody(RigidBody& rb);
    void DestroyBody(BodyRec& b);
    ColliderRec* CreateCollider(Collider& c);
    void DestroyCollider(ColliderRec& c);
    void Attach(ColliderRec& c);
    void AttachParts(ColliderRec& c);
    // keepShape: the shape is kept as the collider's spare, for the Attach that follows.
    void Detach(ColliderRec& c, bool keepShape = false);
    BodyRec* ResolveBody(const Collider& c) const;
    const Collider* ResolveMover(const Collider& c) const;
    void TryBuildJoint(JointRec& j);
    void DestroyJoint(JointRec& j);

    // Step parts.
    void Flush();
    void Sync();
    void RebuildBody(BodyRec& b);
    void WriteBack();
    void GatherContacts();
    // Appends the touching points of c's pair in its manifold, normals towards c.a.
    void PointsOf(const Contact& c, std::vector<ContactPoint>& out) const;
    void StepWorld(float dt);
    // Takes the bodies out of the world; the other side of each trigger pair they were in gets
    // its exit, the bodies themselves no call.
    void Park(const std::vector<BodyRec*>& list);
    void Unpark(BodyRec& b);
    // Moves a collider to the list its body's state says (parked or not).
    void PlaceCollider(ColliderRec& r);
    // Takes out of the pair lists every pair of which the predicate holds for a side.
    template <class F>
    void DropPairs(F&& leaving, bool exitBothSides);
    // Did nothing about this collider or Bullet object change in the last step? Both sides of a
    // pair quiet: its contacts are as they were, and are not read again.
    bool Quiet(const btCollisionObject* o) const;
    bool Quiet(const ColliderRec& r) const;

    // Queries.
    ColliderRec* ColliderOf(const btCollisionObject* object, int childIndex) const;
    float SweepBody(btRigidBody& body, const btTransform& to);
};

// The Bullet object a collider is part of, or nullptr when it has none.
btCollisionObject* ObjectOf(const ColliderRec& r);

// Pair key of two collider ids, smaller first.
inline uint64_t PairKey(uint32_t a, uint32_t b) {
    return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a;
}
// The bit of an object's layer (out-of-range layers count as layer 0).
uint32_t LayerBit(const Object& o);
// Is o the root or below it?
bool IsUnder(const Object* o, const Object* root);

}  // namespace engine::detail

class btVector3;
class btQuaternion;
namespace engine::detail {
btVector3 ToBt(const glm::vec3& v);
glm::vec3 ToGlm(const btVector3& v);
btQuaternion ToBt(const glm::quat& q);
glm::quat ToGlm(const btQuaternion& q);
btTransform MakeTransform(const glm::vec3& p, const glm::quat& r);
// Distance under which two shapes count as touching.
constexpr float kTouchDistance = 0.01f;
}  // namespace engine::detail
