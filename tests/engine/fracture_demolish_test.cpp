// Demolitions in a live engine: the fragments as scene objects with bodies, the set-up hook,
// seeds, preparation ahead of time and settings that cannot be used as they stand.
#include <algorithm>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/fracture/fracture.h"
#include "engine/fracture/fracture_setup.h"
#include "engine/media/renderer.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "tests/engine/fracture_fixture.h"
#include "tests/engine/log_capture.h"

using namespace engine;

namespace {

// Builds a standard house in a live Engine, demolishes it through its Fracture component and
// checks the objects that take its place. HouseSpec holds the settings that tests vary, House
// turns them into an object, and the small helpers read volumes, hull corners and positions back
// from the fragments. The tests follow a demolition from the cut made ahead of time, through the
// set-up hook, to the bodies in the physics world. Physics takes up changes when it steps, so
// object counts are read after UntilPhysicsStep and not straight after a change.
struct HouseSpec {
    int fragments = 12;
    int seed = 5;
    bool kinematic = true;
    float mass = 96.0f;  // over 48 cubic units: density 2
    bool inner = true;
};

using Spoil = std::function<void(Object&, Fracture&)>;

// A 4x3x4 house standing on the ground at (2, 1.5, 1), turned 30 degrees about Y. The fracture
// component comes last; `spoil` may change the house and its settings before it wakes.
Object& House(Engine& e, const HouseSpec& spec = {}, const Spoil& spoil = {}) {
    Object& o = e.CreateObject("House");
    o.transform().SetPosition({2.0f, 1.5f, 1.0f});
    o.transform().SetEulerAngles({0.0f, 30.0f, 0.0f});
    // The mesh is a unit box, so the scale alone gives the house its 4 x 3 x 4 = 48 cubic units.
    // Tests that change localScale therefore change the volume to be cut.
    o.transform().localScale = {4.0f, 3.0f, 4.0f};
    o.AddComponent<MeshFilter>().mesh = std::make_shared<Mesh>(Mesh::Box());
    o.AddComponent<MeshRenderer>().material = MakeMaterial("stone");
    o.AddComponent<BoxCollider>();
    auto& body = o.AddComponent<RigidBody>();
    body.isKinematic = spec.kinematic;
    body.mass = spec.mass;
    // Built apart from the object so that its fields can be filled in first. Attaching wakes the
    // component, and by then the mesh, collider and body it works with are in place.
    auto fracture = std::make_unique<Fracture>();
    fracture->fragmentCount = spec.fragments;
    fracture->seed = spec.seed;
    if (spec.inner) fracture->innerMaterial = MakeMaterial("red");
    // Not zero on purpose: a fragment that reads 0 shows that the count was reset and not copied
    // from the house.
    fracture->HitCount = -3;
    if (spoil) spoil(o, *fracture);
    o.Attach(std::move(fracture));
    return o;
}

Object& Ground(Engine& e) {
    Object& g = e.CreateObject("Ground");
    g.transform().SetPosition({0.0f, -0.5f, 0.0f});
    // One unit thick and centred at y = -0.5, so the top lies at y = 0, where the house's
    // underside is.
    g.AddComponent<BoxCollider>().size = {60.0f, 1.0f, 60.0f};
    return g;
}

float VolumeOf(Object& fragment) {
    // A fragment's outer faces are in its own mesh and its cut faces in the mesh of the child
    // "Inside". Neither is closed alone, so the volume needs both; a null stands for a missing
    // inside. The result is in the fragment's local space, which equals world units while its
    // scale is 1.
    const Fracture* f = fragment.GetComponent<Fracture>();
    return static_cast<float>(fracture_test::EnclosedVolume(
        {fragment.GetComponent<MeshFilter>()->mesh.get(),
         f && fragment.FindChild("Inside")
             ? fragment.FindChild("Inside")->GetComponent<MeshFilter>()->mesh.get()
             : nullptr}));
}

// World positions of a fragment's hull corners.
std::vector<glm::vec3> WorldCorners(Object& fragment) {
    std::vector<glm::vec3> out;
    // The collider's points are stored in the fragment's own space, so they follow its present
    // position and rotation.
    for (const glm::vec3& p : fragment.GetComponent<MeshCollider>()->points)
        out.push_back(fragment.transform().TransformPoint(p));
    return out;
}

// Runs frames until the physics world has stepped once (a frame is shorter than a step).
void UntilPhysicsStep(Engine& e) {
    // The count is read first and frames run until it differs. This does not return if physics
    // never steps, so the engine has to be free to run.
    const uint64_t steps = e.physics().stepCount();
    while (e.physics().stepCount() == steps) e.RunFrame();
}

std::vector<glm::vec3> Positions(const std::vector<Object*>& objects) {
    std::vector<glm::vec3> out;
    for (Object* o : objects) out.push_back(o->transform().position());
    return out;
}

}  // namespace

// ---- what a demolition leaves ----

TEST(FractureDemolish, ReplacesTheObjectByFragmentsWithBodiesWhereItStood) {
    Engine e;
    Ground(e);
    Object& house = House(e);
    // Taken while the house still stands. It undoes the position, the 30 degree turn and the
    // scale, which brings the house back to a unit box around the origin.
    const glm::mat4 toHouse = house.transform().worldToLocal();
    const std::shared_ptr<Material> stone = house.GetComponent<MeshRenderer>()->material;
    const std::shared_ptr<Material> red = house.GetComponent<Fracture>()->innerMaterial;
    UntilPhysicsStep(e);
    // The ground and the house, one physics object each.
    ASSERT_EQ(e.physics().objectCount(), 2);

    const std::vector<Object*> fragments = house.GetComponent<Fracture>()->Demolish();
    ASSERT_EQ(fragments.size(), 12u);
    EXPECT_FALSE(house.activeSelf());
    EXPECT_TRUE(house.GetComponent<Fracture>()->demolished());

    glm::vec3 weighted(0.0f);
    float volume = 0.0f, mass = 0.0f;
    int withInside = 0;
    for (Object* f : fragments) {
        SCOPED_TRACE(f->name);
        EXPECT_TRUE(f->activeInHierarchy());
        EXPECT_EQ(f->parent(), house.parent());
        EXPECT_EQ(f->GetComponent<MeshRenderer>()->material, stone);
        const RigidBody* body = f->GetComponent<RigidBody>();
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->isKinematic);
        EXPECT_TRUE(body->useGravity);
        const Fracture* own = f->GetComponent<Fracture>();
        ASSERT_NE(own, nullptr);
        EXPECT_TRUE(own->isFragment());
        EXPECT_EQ(own->HitCount, 0);
        // The house leaves refragmentCount at its default, and a fragment then breaks into 3, not
        // into the house's 12.
        EXPECT_EQ(own->FragmentsToMake(), 3);
        if (Object* inside = f->FindChild("Inside")) {
            EXPECT_EQ(inside->GetComponent<MeshRenderer>()->material, red);
            ++withInside;
        }
        // Within the house's box, at world scale 1, turned with it.
        for (const glm::vec3& c : WorldCorners(*f)) {
            // In the house's space the walls lie at -0.5 and 0.5 on each axis, whatever its size.
            // A corner 2 units from the centre along the house's x axis becomes 2 / 4 = 0.5, just
            // on the limit.
            const glm::vec3 local = glm::vec3(toHouse * glm::vec4(c, 1.0f));
            ASSERT_LE(std::max({std::abs(local.x), std::abs(local.y), std::abs(local.z)}), 0.5f + 1e-4f);
        }
        // The house's scale of 4, 3, 4 has gone into the fragment meshes. If it stayed on the
        // transforms as well, the fragments would be scaled twice.
        EXPECT_NEAR(glm::length(f->transform().lossyScale() - glm::vec3(1.0f)), 0.0f, 1e-5f);
        const float v = VolumeOf(*f);
        // The house's mass of 96 over 48 cubic units is shared out by volume: a fragment of 4
        // cubic units weighs 8.
        EXPECT_NEAR(body->mass, 2.0f * v, 1e-3f * body->mass);
        // A fragment's position is its centroid, so the positions weighted by volume and divided
        // by the total volume must give back the house's centre. A fragment placed wrongly would
        // shift that mean.
        weighted += v * f->transform().position();
        volume += v;
        mass += body->mass;
    }
    EXPECT_EQ(withInside, 12);  // a house cut in 12 has no fragment without a cut face
    EXPECT_NEAR(volume, 48.0f, 0.48f);
    EXPECT_NEAR(mass, 96.0f, 0.96f);
    EXPECT_NEAR(glm::length(weighted / volume - glm::vec3(2.0f, 1.5f, 1.0f)), 0.0f, 1e-3f);

    // The house's collider and body have left; every fragment's body is in.
    UntilPhysicsStep(e);
    // One for the ground and 12 for the fragments. A house still in physics would make it 14.
    EXPECT_EQ(e.physics().objectCount(), 1 + 12);
    // They fall on the ground and stay on it.
    for (int i = 0; i < 240; ++i) e.RunFrame();
    // The ground's top is at y = 0, and 0.05 is allowed for contacts that sink in a little.
    for (Object* f : fragments)
        for (const glm::vec3& c : WorldCorners(*f)) ASSERT_GT(c.y, -0.05f) << f->name;
}

TEST(FractureDemolish, FragmentsMoveOnWithTheVelocityOfThePieceAtTheirPlace) {
    Engine e;
    // The body has to be dynamic here, since the test gives it velocities for the simulation to
    // carry. Gravity is turned off so that it does not add to them.
    Object& house = House(e, {.kinematic = false});
    RigidBody& body = *house.GetComponent<RigidBody>();
    body.useGravity = false;
    body.SetVelocity({3.0f, 0.0f, 0.0f});
    body.SetAngularVelocity({0.0f, 2.0f, 0.0f});
    e.RunFrame();
    // Read back after the frame, because the simulation may have changed the values slightly. The
    // position belongs to the same moment and must be taken before the demolition.
    const glm::vec3 v = body.velocity(), w = body.angularVelocity(), at = house.transform().position();
    ASSERT_NEAR(v.x, 3.0f, 1e-3f);
    ASSERT_NEAR(w.y, 2.0f, 1e-2f);

    for (Object* f : house.GetComponent<Fracture>()->Demolish()) {
        const RigidBody& rb = *f->GetComponent<RigidBody>();
        // The velocity of a point on a rigid body: its linear velocity plus the spin crossed with
        // the offset from the centre. With v = (3, 0, 0) and w = (0, 2, 0), a fragment one unit
        // along x gets (3, 0, 0) + (0, 0, -2) = (3, 0, -2).
        const glm::vec3 expected = v + glm::cross(w, f->transform().position() - at);
        EXPECT_NEAR(glm::length(rb.velocity() - expected), 0.0f, 1e-4f) << f->name;
        EXPECT_NEAR(glm::length(rb.angularVelocity() - w), 0.0f, 1e-4f) << f->name;
    }
}

// ---- the set-up hook ----

TEST(FractureSetUpHook, RunsOncePerFragmentWithItsColliderBodyAndRenderersInPlace) {
    Engine e;
    Object& house = House(e);
    std::vector<Object*> seen;
    // The hook belongs to the engine and not to one object, and it is set before the demolition
    // that is to call it.
    SetFragmentSetUp(e, [&](FractureSetUp& s) {
        seen.push_back(&s.object);
        EXPECT_TRUE(s.fragment);
        EXPECT_EQ(s.object.GetComponent<MeshCollider>(), &s.collider);
        EXPECT_FALSE(s.collider.points.empty());
        EXPECT_EQ(s.object.GetComponent<RigidBody>(), s.body);
        EXPECT_EQ(s.object.GetComponent<Fracture>(), &s.fracture);
        // The fragment's own renderer comes first, then the one on its "Inside" child. The size is
        // asserted because the next lines index both; a failure leaves the lambda, not the test.
        ASSERT_EQ(s.renderers.size(), 2u);
        EXPECT_EQ(s.renderers[0], s.object.GetComponent<MeshRenderer>());
        EXPECT_EQ(&s.renderers[1]->object(), s.object.FindChild("Inside"));
        // What a set-up does to a fragment stays done.
        s.object.layer = 8;
        // Added to and not assigned, so the 1 found afterwards also proves that the hook saw the
        // fragment's fresh 0 and ran once on it.
        s.fracture.HitCount += 1;
        for (Renderer* r : s.renderers) r->castShadows = false;
    });
    const std::vector<Object*> fragments = house.GetComponent<Fracture>()->Demolish();
    e.RunFrame();
    // Comparing the lists checks three things at once: no fragment was missed, none was seen
    // twice, and the order matches the returned one.
    EXPECT_EQ(seen, fragments);
    for (Object* f : fragments) {
        EXPECT_EQ(f->layer, 8);
        EXPECT_EQ(f->GetComponent<Fracture>()->HitCount, 1);
        EXPECT_FALSE(f->FindChild("Inside")->GetComponent<MeshRenderer>()->castShadows);
    }

    // An empty function removes the hook. The fragment still breaks into 3, and seen stays at 12.
    SetFragmentSetUp(e, {});
    EXPECT_EQ(fragments[0]->GetComponent<Fracture>()->Demolish().size(), 3u);
    EXPECT_EQ(seen.size(), fragments.size());
}

TEST(FractureSetUpHook, AFailingHookIsLoggedAndEveryFragmentIsStillMade) {
    Engine e;
    Object& house = House(e);
    int calls = 0;
    SetFragmentSetUp(e, [&](FractureSetUp&) {
        ++calls;
        throw std::runtime_error("no level");
    });
    // Failures are counted from here, so whatever the set-up of the house added does not matter.
    // The hook throws for each of the 12 fragments, which must add 12 and stop none of them from
    // being made.
    const uint64_t before = e.failureCount();
    EXPECT_EQ(house.GetComponent<Fracture>()->Demolish().size(), 12u);
    EXPECT_EQ(calls, 12);
    EXPECT_EQ(e.failureCount(), before + 12);
}

TEST(FractureSetUpHook, AFractureObjectWithoutAColliderGetsOneHullPerPieceAndOneCall) {
    struct Case {
        const char* name;
        std::function<void(Object&)> build;
        size_t colliders;  // mesh colliders the library adds
    };
    const Case cases[] = {
        {"box mesh",
         [](Object& o) { o.AddComponent<MeshFilter>().mesh = std::make_shared<Mesh>(Mesh::Box()); }, 1},
        {"two boxes in one mesh",
         [](Object& o) {
             Mesh a = Mesh::Box(), b = Mesh::Box();
             std::vector<glm::vec3> v = a.vertices();
             // Unit boxes 3 apart leave a gap of 2 between them, so the mesh falls into two pieces
             // and needs two hulls.
             for (const glm::vec3& p : b.vertices()) v.push_back(p + glm::vec3(3, 0, 0));
             std::vector<uint32_t> t = a.triangles();
             // The second box's vertices follow the first's in v, so its indices move up by the
             // first box's vertex count, which has to be 24 here.
             for (uint32_t i : b.triangles()) t.push_back(i + 24);
             auto m = std::make_shared<Mesh>();
             m->SetVertices(v);
             m->SetTriangles(t);
             o.AddComponent<MeshFilter>().mesh = m;
         },
         2},
        {"its own box collider",
         [](Object& o) {
             o.AddComponent<MeshFilter>().mesh = std::make_shared<Mesh>(Mesh::Box());
             o.AddComponent<BoxCollider>();
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        std::vector<FractureSetUp> calls;
        // Set before the Fracture is attached, because the colliders are added and the hook is
        // called while it is being attached. The copies refer to components of this engine's
        // objects and are used within its lifetime.
        SetFragmentSetUp(e, [&](FractureSetUp& s) { calls.push_back(s); });
        Object& o = e.CreateObject("Wall");
        c.build(o);
        auto fracture = std::make_unique<Fracture>();
        fracture->HitCount = -1;
        o.Attach(std::move(fracture));
        const std::vector<MeshCollider*> added = o.GetComponents<MeshCollider>();
        ASSERT_EQ(added.size(), c.colliders);
        // One call per object, not per hull: the mesh with two boxes gets two colliders and still
        // one call. An object with its own collider gets neither, and the checks after this are
        // skipped for it.
        ASSERT_EQ(calls.size(), c.colliders > 0 ? 1u : 0u);
        if (calls.empty()) continue;
        EXPECT_FALSE(calls[0].fragment);
        EXPECT_EQ(&calls[0].collider, added[0]);
        EXPECT_EQ(calls[0].fracture.HitCount, -1);  // as authored
        // The hulls are the pieces' corners in the object's own space.
        EXPECT_EQ(added[0]->points.size(), 8u);
        UntilPhysicsStep(e);
        // This wall has no RigidBody, and each of its hulls counts as a physics object of its own.
        EXPECT_EQ(e.physics().objectCount(), static_cast<int>(c.colliders));
    }
}

// ---- breaking again ----

TEST(FractureDemolish, AFragmentBreaksAgainAndADemolishedObjectNoMore) {
    Engine e;
    Object& house = House(e);
    Fracture& fracture = *house.GetComponent<Fracture>();
    const std::vector<Object*> fragments = fracture.Demolish();
    ASSERT_FALSE(fragments.empty());
    // A demolished object returns an empty list instead of a second set of fragments.
    EXPECT_TRUE(fracture.Demolish().empty());

    Object& first = *fragments[0];
    // Volume and transform are read before the fragment breaks, to compare its pieces with what it
    // was.
    const float volume = VolumeOf(first);
    const glm::mat4 toFirst = first.transform().worldToLocal();
    // The cut outlives the demolition, so the reference stays good. Fragments come in the order of
    // the cut's pieces, which makes piece 0 the shape of fragments[0], in that fragment's own
    // space.
    const ConvexPart& firstShape = fracture.preparedCut()->pieces[0].shape;
    const std::vector<Object*> pieces = first.GetComponent<Fracture>()->Demolish();
    ASSERT_EQ(pieces.size(), 3u);
    float sum = 0.0f;
    for (Object* p : pieces) {
        sum += VolumeOf(*p);
        EXPECT_EQ(p->GetComponent<Fracture>()->HitCount, 0);
        EXPECT_EQ(p->GetComponent<MeshRenderer>()->material, house.GetComponent<MeshRenderer>()->material);
        EXPECT_NEAR(p->GetComponent<RigidBody>()->mass, 2.0f * VolumeOf(*p), 1e-3f);
        // Inside the fragment it came from.
        for (const glm::vec3& c : WorldCorners(*p))
            EXPECT_TRUE(firstShape.Contains(glm::vec3(toFirst * glm::vec4(c, 1.0f)), -1e-4f));
        // The third generation breaks into 3 as well, so the count does not shrink with each
        // break.
        EXPECT_EQ(p->GetComponent<Fracture>()->Demolish().size(), 3u);
    }
    EXPECT_NEAR(sum, volume, 0.01f * volume);
}

// ---- seeds ----

TEST(FractureDemolish, TheSameSeedGivesTheSameFragmentsInAnyRun) {
    auto run = [](uint64_t engineSeed, int seed) {
        // The engine ends with the lambda and takes the fragments with it, so positions are
        // returned and not object pointers. They are compared exactly, without a tolerance.
        Engine e({.seed = engineSeed});
        return Positions(House(e, {.fragments = 20, .seed = seed}).GetComponent<Fracture>()->Demolish());
    };
    EXPECT_EQ(run(1, 9), run(2, 9));  // an authored seed: the engine's does not matter
    EXPECT_NE(run(1, 9), run(1, 10));
    // Seed 0 draws one from the engine's random source: the same for the same run seed.
    EXPECT_EQ(run(7, 0), run(7, 0));
    // With seed 0 on the object the engine's seed decides, so another engine seed must give
    // another cut.
    EXPECT_NE(run(7, 0), run(8, 0));
}

// ---- cutting ahead ----

TEST(FracturePrepare, TheCutIsReadyAfterAFrameAndDemolishingOnlyBuildsObjects) {
    Engine e;
    Fracture& ahead = *House(e).GetComponent<Fracture>();
    Object& lazyHouse = House(e);
    Fracture& lazy = *lazyHouse.GetComponent<Fracture>();
    // Turned off after the component woke but before the first frame. That is early enough, since
    // waking does not cut: the next check finds no cut on the other house either.
    lazy.prepareAhead = false;
    EXPECT_EQ(ahead.preparedCut(), nullptr);
    e.RunFrame();
    // The pointer is used again after Demolish, which keeps the prepared cut and shares its meshes
    // with the fragments.
    const FractureCut* cut = ahead.preparedCut();
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->pieces.size(), 12u);
    for (int i = 0; i < 3; ++i) e.RunFrame();
    EXPECT_EQ(lazy.preparedCut(), nullptr);

    // The fragments show the prepared meshes themselves.
    const std::vector<Object*> fragments = ahead.Demolish();
    ASSERT_EQ(fragments.size(), cut->pieces.size());
    for (size_t i = 0; i < fragments.size(); ++i)
        EXPECT_EQ(fragments[i]->GetComponent<MeshFilter>()->mesh, cut->pieces[i].surface);

    // Grown since: the demolition cuts again, for the size it has now.
    lazyHouse.transform().localScale = {8.0f, 3.0f, 4.0f};
    // Cut on request for 8 x 3 x 4 = 96 cubic units. The next line changes the size to 4 x 3 x 2 =
    // 24, after which the cut no longer counts as prepared. Using it anyway would give fragments
    // of 96 in all instead of 24.
    ASSERT_TRUE(lazy.Prepare());
    lazyHouse.transform().localScale = {4.0f, 3.0f, 2.0f};
    EXPECT_EQ(lazy.preparedCut(), nullptr);
    float volume = 0.0f;
    for (Object* f : lazy.Demolish()) volume += VolumeOf(*f);
    EXPECT_NEAR(volume, 24.0f, 0.24f);
}

TEST(FracturePrepare, ManyObjectsAreAllCutWithinAFrameEach) {
    Engine e;
    std::vector<Fracture*> all;
    for (int i = 0; i < 8; ++i)
        all.push_back(House(e, {.fragments = 100, .seed = i + 1}).GetComponent<Fracture>());
    // Eight objects get eight frames, so cutting may be spread over frames as long as one object
    // is done per frame on average.
    for (int i = 0; i < 8; ++i) e.RunFrame();
    for (Fracture* f : all) EXPECT_NE(f->preparedCut(), nullptr);
}

// ---- leaving physics ----

TEST(FractureDemolish, FragmentsThatAreHiddenTurnedOffOrShrunkAwayLeavePhysics) {
    Engine e;
    Object& house = House(e, {.fragments = 6});
    const std::vector<Object*> f = house.GetComponent<Fracture>()->Demolish();
    UntilPhysicsStep(e);
    // There is no ground in this engine, so the count is that of the fragments alone.
    ASSERT_EQ(e.physics().objectCount(), 6);
    f[0]->SetActive(false);
    UntilPhysicsStep(e);
    EXPECT_EQ(e.physics().objectCount(), 5);
    // A body with its collider off would fall on through everything; it goes with it.
    f[1]->GetComponent<MeshCollider>()->SetEnabled(false);
    UntilPhysicsStep(e);
    EXPECT_EQ(e.physics().objectCount(), 4);
    f[1]->GetComponent<MeshCollider>()->SetEnabled(true);
    UntilPhysicsStep(e);
    EXPECT_EQ(e.physics().objectCount(), 5);
    // The body was taken out because of its collider, and it has to be enabled again once the
    // collider is back.
    EXPECT_TRUE(f[1]->GetComponent<RigidBody>()->enabled());
    f[1]->GetComponent<MeshCollider>()->SetEnabled(false);
    UntilPhysicsStep(e);
    ASSERT_EQ(e.physics().objectCount(), 4);
    // Shrunk to nothing, as a tween to zero scale leaves it.
    f[2]->transform().localScale = glm::vec3(0.3f);
    UntilPhysicsStep(e);
    EXPECT_TRUE(f[2]->activeSelf());
    // At 0.3 the fragment was still active after a step. At zero it is deactivated, which takes it
    // out of physics: 4 objects become 3.
    f[2]->transform().localScale = glm::vec3(0.0f);
    UntilPhysicsStep(e);
    EXPECT_FALSE(f[2]->activeSelf());
    EXPECT_EQ(e.physics().objectCount(), 3);
}

// ---- settings that cannot be used as they stand ----

TEST(FractureSettings, BadValuesAreLoggedAndGiveASoundResult) {
    struct Case {
        const char* name;
        std::function<void(Object&, Fracture&)> spoil;
        size_t fragments;   // what a demolition makes
        bool objectStays;   // still active afterwards
        const char* error;  // part of the logged error
    };
    // Without this the house would still have something to cut, because the box collider stands in
    // for a missing mesh.
    auto noBox = [](Object& o) { Destroy(*o.GetComponent<BoxCollider>()); };
    const Case cases[] = {
        {"no fragments", [](Object&, Fracture& f) { f.fragmentCount = 0; }, 1, false, "fragmentCount 0"},
        {"negative fragments", [](Object&, Fracture& f) { f.fragmentCount = -5; }, 1, false,
         "fragmentCount -5"},
        {"a huge count", [](Object&, Fracture& f) { f.fragmentCount = 1000000; }, Fracture::kMaxFragments,
         false, "fragmentCount 1000000"},
        {"negative refragments", [](Object&, Fracture& f) { f.refragmentCount = -2; }, 12, false,
         "refragmentCount -2"},
        {"flat object",
         [](Object& o, Fracture&) {
             o.transform().localScale = {4, 0, 4};
         },
         0, true, "no volume"},
        {"empty mesh",
         [](Object& o, Fracture&) { o.GetComponent<MeshFilter>()->mesh = std::make_shared<Mesh>(); }, 0, true,
         "no vertices"},
        {"no mesh, a box collider", [](Object& o, Fracture&) { o.GetComponent<MeshFilter>()->mesh.reset(); },
         12, false, nullptr},
        {"no mesh, a zero box",
         [](Object& o, Fracture&) {
             // The MeshFilter stays but has no mesh, so the shape comes from the box collider.
             // With a zero height that has no volume either, and the house stays.
             o.GetComponent<MeshFilter>()->mesh.reset();
             o.GetComponent<BoxCollider>()->size = {1, 0, 1};
         },
         0, true, "no volume"},
        {"nothing to break",
         [&](Object& o, Fracture&) {
             Destroy(*o.GetComponent<MeshFilter>());
             noBox(o);
         },
         0, true, "neither a mesh nor a box collider"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::LogCapture log;
        // Declared after the log capture, so the engine is destroyed first and its messages are
        // captured to the end.
        Engine e;
        Object& house = House(e, {}, c.spoil);
        Fracture& fracture = *house.GetComponent<Fracture>();
        // This frame gives preparation the chance to meet the bad value before Demolish does.
        // Either may log it.
        e.RunFrame();
        EXPECT_EQ(fracture.Demolish().size(), c.fragments);
        EXPECT_EQ(house.activeSelf(), c.objectStays);
        std::vector<std::string> errors = log.Lines(spdlog::level::err);
        // A null error marks a setting that is a valid fallback: the house breaks into 12 by its
        // box collider and nothing may be logged.
        if (!c.error) {
            EXPECT_TRUE(errors.empty());
            continue;
        }
        ASSERT_FALSE(errors.empty());
        // The first error has to name both the cause and the object, so that an author can find it
        // in a scene.
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("House"), std::string::npos) << errors[0];
        e.RunFrame();
        EXPECT_EQ(log.Lines(spdlog::level::err).size(), errors.size()) << "reported once";
    }
}

TEST(FractureSettings, ATemplateCannotBeDemolished) {
    testing_support::LogCapture log;
    // Made without an engine, as a template is. There is no scene to put fragments in, so Demolish
    // returns an empty list and logs one error.
    Object detached("Template");
    detached.AddComponent<MeshFilter>().mesh = std::make_shared<Mesh>(Mesh::Box());
    Fracture& fracture = detached.AddComponent<Fracture>();
    EXPECT_TRUE(fracture.Demolish().empty());
    EXPECT_EQ(log.Lines(spdlog::level::err).size(), 1u);
}

// Settled debris leaves the physics world and keeps its pose; a fragment handed a push comes back.
TEST(FractureDemolish, FragmentsThatSettleAreParkedWhereTheyLieUntilPushed) {
    Engine e;
    Ground(e);
    Object& house = House(e);
    e.RunFrame();
    std::vector<Object*> fragments = house.GetComponent<Fracture>()->Demolish();
    ASSERT_FALSE(fragments.empty());
    // Stops as soon as all fragments are parked and gives up after 60 * 20 = 1200 frames, so
    // debris that never settles fails the next check instead of hanging the test.
    for (int i = 0; i < 60 * 20 && e.physics().parkedCount() < int(fragments.size()); ++i) e.RunFrame();
    ASSERT_EQ(e.physics().parkedCount(), int(fragments.size()));
    const std::vector<glm::vec3> rest = Positions(fragments);
    for (int i = 0; i < 30; ++i) e.RunFrame();
    for (size_t i = 0; i < fragments.size(); ++i) {
        EXPECT_TRUE(fragments[i]->GetComponent<RigidBody>()->parked()) << fragments[i]->name;
        // Compared exactly: a parked fragment may not drift at all over the 30 frames.
        EXPECT_EQ(fragments[i]->transform().position(), rest[i]) << fragments[i]->name;
        EXPECT_GE(fragments[i]->transform().position().y, -0.1f) << fragments[i]->name;
    }
    RigidBody& pushed = *fragments.front()->GetComponent<RigidBody>();
    // The push goes to a parked body, which has to wake it by itself. It points upwards, so the
    // fragment is not held back by the ground and must be higher after the step.
    pushed.AddForce({0, 5, 0}, ForceMode::VelocityChange);
    UntilPhysicsStep(e);
    EXPECT_FALSE(pushed.parked());
    EXPECT_GT(pushed.transform().position().y, rest.front().y);
}
