#pragma once
// Internal to engine/physics: the world's records of bodies, colliders and joints, shared by its
// source files. Bullet types are only declared here; the game never includes this file.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/identity.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"

class btCollisionObject;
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

struct ColliderRec {
    Collider* collider = nullptr;
    uint32_t id = 0;
    BodyRec* body = nullptr;  // the body it moves with
    bool trigger = false;
    bool mover = false;       // the capsule of a capsule mover
    bool moverOwned = false;  // no body, but a mover at or above it
    const Collider* moverOwner = nullptr;
    bool attached = false;  // Bullet parts built
    btCollisionShape* shape = nullptr;
    btCollisionObject* object = nullptr;  // own object, when not a child of its body's compound
    bool inWorld = false;
    int awake = 0;   // own object: steps it stays awake (it moved or just entered)
    ShapeDesc desc;  // as built
    glm::vec3 scale{1.0f};
    glm::vec3 pos{0.0f};  // own object: the transform pose last taken
    glm::quat rot{1.0f, 0.0f, 0.0f, 0.0f};
};

struct BodyRec {
    RigidBody* rb = nullptr;
    btRigidBody* bt = nullptr;
    btCompoundShape* compound = nullptr;
    std::vector<ColliderRec*> colliders;  // solids in the compound and triggers with own objects
    int solids = 0;
    bool inWorld = false;
    bool dirty = true;  // flags, shape or mass changed: rebuilt before the next step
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

// A touching pair of colliders found after a step (ids ordered a < b).
struct Contact {
    uint64_t key = 0;
    ColliderRec* a = nullptr;
    ColliderRec* b = nullptr;
    ContactPoint point;  // normal towards a
};

struct PendingExit {
    Ref<Collider> a;
    Ref<Collider> b;
};

struct Backend {
    explicit Backend(PhysicsWorld& world);
    ~Backend();

    PhysicsWorld& owner;
    btDefaultCollisionConfiguration* config = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    btDbvtBroadphase* broadphase = nullptr;
    btSequentialImpulseConstraintSolver* solver = nullptr;
    btOverlapFilterCallback* filter = nullptr;
    btDiscreteDynamicsWorld* world = nullptr;

    std::unordered_map<uint32_t, std::unique_ptr<ColliderRec>> colliders;
    std::vector<std::unique_ptr<BodyRec>> bodies;
    std::vector<std::unique_ptr<JointRec>> joints;
    std::vector<BodyRec*> writeOrder;  // dynamic bodies, parents before children
    bool orderDirty = true;
    bool stale = true;  // something waits for Flush
    uint32_t nextId = 1;

    std::vector<RigidBody*> pendingBodies;
    std::vector<Collider*> pendingColliders;
    std::vector<ColliderRec*> reattach;  // colliders whose body went away

    std::vector<uint64_t> triggerPairs;  // touching now, sorted
    std::vector<uint64_t> collisionPairs;
    std::vector<PendingExit> pendingExits;
    std::vector<Contact> contacts;  // scratch

    // Records.
    BodyRec* CreateBody(RigidBody& rb);
    void DestroyBody(BodyRec& b);
    ColliderRec* CreateCollider(Collider& c);
    void DestroyCollider(ColliderRec& c);
    void Attach(ColliderRec& c);
    void Detach(ColliderRec& c);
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
    void StepWorld(float dt);

    // Queries.
    ColliderRec* ColliderOf(const btCollisionObject* object, int childIndex) const;
    float SweepBody(btRigidBody& body, const btTransform& to);
};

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
