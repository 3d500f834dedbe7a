// The contact test that takes compound children one by one must report exactly what the
// library's own contact test reports: the same points, sides, child indices and order.
#include <btBulletCollisionCommon.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/flat_contact_test.h"

namespace {

// One reported contact, copied into plain values so that it can be kept after the callback
// returns.
struct Point {
    const btCollisionObject* a;
    const btCollisionObject* b;
    int part0, index0, part1, index1;
    float distance;
    float nx, ny, nz;  // normal on b
    float px, py, pz;  // point on b
    // Floats are compared exactly, without tolerance, since both tests should do the same
    // arithmetic on the same input.
    bool operator==(const Point& o) const {
        return std::tie(a, b, part0, index0, part1, index1, distance, nx, ny, nz, px, py, pz) ==
               std::tie(o.a, o.b, o.part0, o.index0, o.part1, o.index1, o.distance, o.nx, o.ny, o.nz, o.px,
                        o.py, o.pz);
    }
};

// Stores each contact in the order it is reported. One recorder goes to the library and one to the
// engine's test, and their lists are then compared.
struct Recorder : btCollisionWorld::ContactResultCallback {
    std::vector<Point> points;
    const btCollisionObject* skip = nullptr;  // filtered out, as a caller's filter would
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // The base check stays in force, so the usual group and mask filter applies besides the
        // skipped object.
        return proxy->m_clientObject != skip && ContactResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper* w0, int part0, int index0,
                             const btCollisionObjectWrapper* w1, int part1, int index1) override {
        const btVector3& n = p.m_normalWorldOnB;
        const btVector3& at = p.m_positionWorldOnB;
        points.push_back({w0->getCollisionObject(), w1->getCollisionObject(), part0, index0, part1, index1,
                          p.getDistance(), n.x(), n.y(), n.z(), at.x(), at.y(), at.z()});
        return 0;
    }
};

// A small world: compounds of offset and turned children, a bare box, an empty compound.
struct Scene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    btCollisionObject* pair = nullptr;
    btCollisionObject* mixed = nullptr;

    // The scene owns each shape, compound children included, because a Bullet compound only points
    // at its children. The vector holds pointers, so the returned address stays valid as more
    // shapes are added.
    template <class T, class... A>
    T* Shape(A&&... a) {
        shapes.push_back(std::make_unique<T>(std::forward<A>(a)...));
        return static_cast<T*>(shapes.back().get());
    }
    btCollisionObject* Add(btCollisionShape* shape, const btTransform& at) {
        objects.push_back(std::make_unique<btCollisionObject>());
        btCollisionObject* o = objects.back().get();
        o->setCollisionShape(shape);
        // Must come before addCollisionObject, which works out the object's bounding box from its
        // transform.
        o->setWorldTransform(at);
        world.addCollisionObject(o);
        return o;
    }

    Scene() {
        // The false turns off the compound's own bounding tree; the 2 is just the room reserved
        // for children.
        auto* boxes = Shape<btCompoundShape>(false, 2);
        boxes->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(-0.6f, 0, 0)),
                             Shape<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
        boxes->addChildShape(btTransform(btQuaternion(btVector3(0, 1, 0), 0.7f), btVector3(0.7f, 0.2f, 0)),
                             Shape<btBoxShape>(btVector3(0.3f, 0.8f, 0.4f)));
        // The compound is turned as well as its second child, so a right answer needs both
        // transforms combined in the right order.
        pair = Add(boxes, btTransform(btQuaternion(btVector3(1, 0, 0), 0.3f), btVector3(0, 0.5f, 0)));

        // Children of two different round shapes, so one compound needs a different collision
        // algorithm for each child.
        auto* round = Shape<btCompoundShape>(false, 2);
        round->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.4f, 0.3f)),
                             Shape<btSphereShape>(0.45f));
        round->addChildShape(btTransform(btQuaternion(btVector3(0, 0, 1), 1.2f), btVector3(0, -0.3f, 0)),
                             Shape<btCapsuleShape>(0.2f, 0.9f));
        mixed = Add(round, btTransform(btQuaternion::getIdentity(), btVector3(2.2f, 0.6f, 0.4f)));

        auto* offset = Shape<btCompoundShape>(false, 1);
        offset->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0, 0.5f)),
                              Shape<btBoxShape>(btVector3(0.4f, 0.4f, 0.4f)));
        // A single child set off from the compound's origin: using the object's transform alone
        // would put it 0.5 off in z.
        Add(offset, btTransform(btQuaternion::getIdentity(), btVector3(-2.0f, 0.4f, -0.6f)));

        // Half height 0.1 centred at y -0.1 puts the top at y 0. It has no compound around it, so
        // it covers the plain path.
        Add(Shape<btBoxShape>(btVector3(4.0f, 0.1f, 4.0f)),
            btTransform(btQuaternion::getIdentity(), btVector3(0, -0.1f, 0)));
        // Sits amid the query grid with no children, so it must add no contacts and cause no
        // trouble.
        Add(Shape<btCompoundShape>(false, 0),
            btTransform(btQuaternion::getIdentity(), btVector3(0, 0.5f, 0)));
        world.updateAabbs();
    }
};

// Picks the shape that is moved through the scene, a capsule or else a sphere, and whether the
// mixed compound is filtered out.
struct QueryCase {
    const char* name;
    bool capsule;
    bool skipMixed;
};

class FlatContactTest : public testing::TestWithParam<QueryCase> {};

TEST_P(FlatContactTest, ReportsWhatTheLibraryReports) {
    const QueryCase& q = GetParam();
    Scene scene;
    btCapsuleShape capsule(0.35f, 0.8f);
    btSphereShape sphere(0.5f);
    btCollisionObject query;
    // The cast gives both branches a common type; pointers to two unrelated shape classes would
    // not compile here.
    query.setCollisionShape(q.capsule ? static_cast<btCollisionShape*>(&capsule) : &sphere);
    size_t seen = 0, seenChild1 = 0;
    // Across the scene, in and out of every shape.
    for (float x = -3.0f; x <= 3.2f; x += 0.23f)
        for (float z = -1.4f; z <= 1.5f; z += 0.31f)
            for (float y : {0.1f, 0.55f, 1.1f}) {
                // The grid has 27 x, 10 z and 3 y values, 810 spots in all; the turn of x * z
                // radians varies the query's orientation along the way.
                query.setWorldTransform(
                    btTransform(btQuaternion(btVector3(0, 1, 0), x * z), btVector3(x, y, z)));
                Recorder library, flat;
                for (Recorder* r : {&library, &flat}) {
                    // Both recorders get the same filter, otherwise their lists would differ for
                    // that reason alone.
                    r->skip = q.skipMixed ? scene.mixed : nullptr;
                }
                scene.world.contactTest(&query, library);
                engine::detail::FlatContactTest(scene.world, query, flat);
                // Vector equality covers count and order too, and the assert stops at the first
                // spot that differs.
                ASSERT_EQ(flat.points, library.points) << "query at " << x << ", " << y << ", " << z;
                seen += library.points.size();
                // Counts contacts on the second child of the pair compound, whose child index is
                // 1.
                for (const Point& p : library.points) seenChild1 += p.a == scene.pair && p.index0 == 1;
            }
    // The grid meets the shapes, compound children beyond the first among them.
    EXPECT_GT(seen, 100u);
    // Without these two checks the test would also pass if the queries met nothing, or met only
    // first children, where a lost child index could go unseen.
    EXPECT_GT(seenChild1, 0u);
}

// The filtered case repeats the capsule run with the mixed compound skipped, so the engine's test
// must consult needsCollision as the library does.
INSTANTIATE_TEST_SUITE_P(Queries, FlatContactTest,
                         testing::Values(QueryCase{"capsule", true, false}, QueryCase{"sphere", false, false},
                                         QueryCase{"capsule_filtered", true, true}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
