// Fragments handed out by a demolition that are not new objects: made ahead with the cut, or
// shrunk away and handed out again. Either must be indistinguishable from a new one, and one
// that was changed meanwhile must not be reused.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content_fixture.h"
#include "engine/content/content_library.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/fracture/fracture.h"
#include "engine/fracture/fracture_setup.h"
#include "engine/media/renderer.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

using namespace engine;

namespace {

// A 2x2x2 crate at `at`, cut in 6 with a cut-face material (so fragments have an Inside child).
// Cut when it breaks unless `ahead`: then it is cut, and its fragments made, in a frame before.
Object& Crate(Engine& e, const glm::vec3& at, Object* parent = nullptr, int seed = 11, bool ahead = false) {
    Object& o = e.CreateObject("Crate", parent);
    o.transform().SetPosition(at);
    o.transform().localScale = glm::vec3(2.0f);
    o.AddComponent<MeshFilter>().mesh = std::make_shared<Mesh>(Mesh::Box());
    o.AddComponent<MeshRenderer>().material = MakeMaterial("color:8b5a2b");
    o.AddComponent<BoxCollider>();
    auto fracture = std::make_unique<Fracture>();
    fracture->fragmentCount = 6;
    fracture->seed = seed;
    fracture->innerMaterial = MakeMaterial("color:d9b38c");
    fracture->prepareAhead = ahead;
    o.Attach(std::move(fracture));
    return o;
}

// Shrinks a fragment away and lets it notice.
void ShrinkAway(Engine& e, Object& fragment) {
    fragment.transform().localScale = glm::vec3(0.0f);
    e.RunFrame();
    ASSERT_FALSE(fragment.activeSelf());
}

// What a fragment shows of itself after a demolition, for comparing a reused one with a new one
// made in an engine of its own (so meshes and materials are compared by content).
struct Look {
    std::string name;
    int layer;
    glm::vec3 position;
    glm::vec3 scale;
    bool active;
    std::vector<glm::vec3> mesh;
    std::string material;
    float mass;
    bool kinematic, gravity, parkAtRest;
    float sleepThreshold, drag;
    glm::vec3 velocity;
    std::vector<glm::vec3> points;
    bool trigger;
    int hitCount, fragmentCount;
    bool demolished, fragment;
    std::vector<glm::vec3> insideMesh;
    std::string insideMaterial;
    bool insideShadows;
    int setUps;
};

Look LookOf(Object& f, int setUps) {
    const RigidBody& b = *f.GetComponent<RigidBody>();
    const Fracture& fr = *f.GetComponent<Fracture>();
    Object* inside = f.FindChild("Inside");
    const MeshRenderer* cut = inside ? inside->GetComponent<MeshRenderer>() : nullptr;
    return {f.name,
            f.layer,
            f.transform().position(),
            f.transform().lossyScale(),
            f.activeInHierarchy(),
            f.GetComponent<MeshFilter>()->mesh->vertices(),
            f.GetComponent<MeshRenderer>()->material->name,
            b.mass,
            b.isKinematic,
            b.useGravity,
            b.parkAtRest,
            b.sleepThreshold,
            b.drag,
            b.velocity(),
            f.GetComponent<MeshCollider>()->points,
            f.GetComponent<MeshCollider>()->isTrigger,
            fr.HitCount,
            fr.fragmentCount,
            fr.demolished(),
            fr.isFragment(),
            inside ? inside->GetComponent<MeshFilter>()->mesh->vertices() : std::vector<glm::vec3>{},
            cut ? cut->material->name : std::string(),
            cut && cut->castShadows,
            setUps};
}

void ExpectSameLook(const Look& a, const Look& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.layer, b.layer);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.scale, b.scale);
    EXPECT_EQ(a.active, b.active);
    EXPECT_EQ(a.mesh, b.mesh);
    EXPECT_EQ(a.material, b.material);
    EXPECT_EQ(a.mass, b.mass);
    EXPECT_EQ(a.kinematic, b.kinematic);
    EXPECT_EQ(a.gravity, b.gravity);
    EXPECT_EQ(a.parkAtRest, b.parkAtRest);
    EXPECT_EQ(a.sleepThreshold, b.sleepThreshold);
    EXPECT_EQ(a.drag, b.drag);
    EXPECT_EQ(a.velocity, b.velocity);
    EXPECT_EQ(a.points, b.points);
    EXPECT_EQ(a.trigger, b.trigger);
    EXPECT_EQ(a.hitCount, b.hitCount);
    EXPECT_EQ(a.fragmentCount, b.fragmentCount);
    EXPECT_EQ(a.demolished, b.demolished);
    EXPECT_EQ(a.fragment, b.fragment);
    EXPECT_EQ(a.insideMesh, b.insideMesh);
    EXPECT_EQ(a.insideMaterial, b.insideMaterial);
    EXPECT_EQ(a.insideShadows, b.insideShadows);
    EXPECT_EQ(a.setUps, b.setUps);
}

// Counts the set-up calls per object and does what a game's hook does to its fragments.
struct CountingHook {
    std::vector<std::pair<Object*, int>> calls;
    void Install(Engine& e) {
        SetFragmentSetUp(e, [this](FractureSetUp& s) {
            calls.emplace_back(&s.object, 1);
            s.fracture.HitCount += 1;
            for (Renderer* r : s.renderers) r->castShadows = false;
        });
    }
    int CallsFor(const Object* o) const {
        return static_cast<int>(
            std::count_if(calls.begin(), calls.end(), [o](const auto& c) { return c.first == o; }));
    }
};

bool Contains(const std::vector<Object*>& list, const Object* o) {
    return std::find(list.begin(), list.end(), o) != list.end();
}

}  // namespace

TEST(FractureReuse, AShrunkFragmentIsHandedOutAgainLookingJustLikeANewOne) {
    // The second crate broken in an engine of its own gives the new fragments to compare with.
    Engine fresh;
    CountingHook freshHook;
    freshHook.Install(fresh);
    Object& freshCrate = Crate(fresh, {10.0f, 1.0f, 0.0f}, nullptr, 12);
    fresh.RunFrame();
    const std::vector<Object*> expected = freshCrate.GetComponent<Fracture>()->Demolish();

    Engine e;
    CountingHook hook;
    hook.Install(e);
    Object& first = Crate(e, {0.0f, 1.0f, 0.0f});
    Object& second = Crate(e, {10.0f, 1.0f, 0.0f}, nullptr, 12);
    e.RunFrame();
    const std::vector<Object*> old = first.GetComponent<Fracture>()->Demolish();
    ASSERT_FALSE(old.empty());
    // The game changed the fragment during its life: all of it must be undone.
    Object& retired = *old[0];
    RigidBody& body = *retired.GetComponent<RigidBody>();
    body.mass = 10000.0f;
    body.isKinematic = true;
    body.useGravity = false;
    body.drag = 3.0f;
    body.parkAtRest = false;
    retired.GetComponent<MeshCollider>()->isTrigger = true;
    retired.GetComponent<Fracture>()->HitCount = 9;
    retired.layer = 5;
    retired.name = "renamed";
    ShrinkAway(e, retired);

    const std::vector<Object*> made = second.GetComponent<Fracture>()->Demolish();
    ASSERT_EQ(made.size(), expected.size());
    ASSERT_TRUE(Contains(made, &retired));
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(made[i]->name);
        ExpectSameLook(LookOf(*made[i], hook.CallsFor(made[i]) - (made[i] == &retired ? 1 : 0)),
                       LookOf(*expected[i], freshHook.CallsFor(expected[i])));
        // Where a new one goes: after everything made before it.
        // The first crate and its fragments, less the one handed out again, stand before them.
        EXPECT_EQ(made[i]->siblingIndex(), expected[i]->siblingIndex() + static_cast<int>(old.size()));
        EXPECT_EQ(made[i]->components().size(), expected[i]->components().size());
        EXPECT_EQ(made[i]->children().size(), expected[i]->children().size());
    }

    // It lives on as a fragment: it shrinks away and is reused again.
    Object& third = Crate(e, {20.0f, 1.0f, 0.0f}, nullptr, 13);
    e.RunFrame();
    ShrinkAway(e, retired);
    EXPECT_TRUE(Contains(third.GetComponent<Fracture>()->Demolish(), &retired));
}

TEST(FractureReuse, AFragmentChangedMeanwhileOrElsewhereIsNotReused) {
    struct Case {
        const char* what;
        std::function<void(Engine&, Object& retired)> change;  // before it shrinks away
        bool underOtherParent;                                 // the next crate stands elsewhere
    };
    const Case cases[] = {
        {"a component added", [](Engine&, Object& f) { f.AddComponent<BoxCollider>(); }, false},
        {"a component taken away",
         [](Engine& e, Object& f) {
             e.Destroy(*f.GetComponent<MeshCollider>());
             e.RunFrame();
         },
         false},
        {"a child added", [](Engine&, Object& f) { f.AddChild("Decal"); }, false},
        {"its cut faces taken away",
         [](Engine& e, Object& f) {
             e.Destroy(*f.FindChild("Inside"));
             e.RunFrame();
         },
         false},
        {"broken again", [](Engine&, Object& f) { f.GetComponent<Fracture>()->Demolish(); }, false},
        {"another parent", [](Engine&, Object&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        Object& yard = e.CreateObject("Yard");
        Object& first = Crate(e, {0.0f, 1.0f, 0.0f});
        Object& second = Crate(e, {10.0f, 1.0f, 0.0f}, c.underOtherParent ? &yard : nullptr, 12);
        e.RunFrame();
        const std::vector<Object*> old = first.GetComponent<Fracture>()->Demolish();
        ASSERT_FALSE(old.empty());
        Object& retired = *old[0];
        c.change(e, retired);
        retired.transform().localScale = glm::vec3(0.0f);
        retired.SetActive(true);  // a broken fragment hid itself; shrinking is what retires one
        e.RunFrame();
        const std::vector<Object*> made = second.GetComponent<Fracture>()->Demolish();
        EXPECT_FALSE(made.empty());
        EXPECT_FALSE(Contains(made, &retired));
    }
}

TEST(FractureReuse, AFragmentShownAgainBeforeItIsReusedIsLeftAlone) {
    Engine e;
    Object& first = Crate(e, {0.0f, 1.0f, 0.0f});
    Object& second = Crate(e, {10.0f, 1.0f, 0.0f}, nullptr, 12);
    e.RunFrame();
    Object& retired = *first.GetComponent<Fracture>()->Demolish()[0];
    ShrinkAway(e, retired);
    // Someone else brings it back (scaled up again and shown): it is theirs now.
    retired.transform().localScale = glm::vec3(1.0f);
    retired.SetActive(true);
    const std::vector<Object*> made = second.GetComponent<Fracture>()->Demolish();
    EXPECT_FALSE(Contains(made, &retired));
    EXPECT_TRUE(retired.activeSelf());
}

// Every object under the scene's roots, active or not.
size_t ObjectsIn(Engine& e) {
    size_t n = 0;
    const std::function<void(const Object&)> count = [&](const Object& o) {
        ++n;
        for (const auto& child : o.children()) count(*child);
    };
    for (const auto& root : e.scene().roots()) count(*root);
    return n;
}

TEST(FractureReuse, ACutPreparedAheadHasItsFragmentsReadyAndTheyLookJustLikeNewOnes) {
    Engine fresh;
    CountingHook freshHook;
    freshHook.Install(fresh);
    Object& freshYard = fresh.CreateObject("Yard");
    Object& freshCrate = Crate(fresh, {10.0f, 1.0f, 0.0f}, &freshYard, 12);
    const std::vector<Object*> expected = freshCrate.GetComponent<Fracture>()->Demolish();

    Engine e;
    CountingHook hook;
    hook.Install(e);
    int shellCalls = 0;
    SetFragmentShellSetUp(e, [&](Object& f) {
        EXPECT_FALSE(f.activeInHierarchy());
        ++shellCalls;
    });
    Object& yard = e.CreateObject("Yard");
    Object& crate = Crate(e, {10.0f, 1.0f, 0.0f}, &yard, 12, true);
    e.RunFrame();
    ASSERT_NE(crate.GetComponent<Fracture>()->preparedCut(), nullptr);
    EXPECT_EQ(shellCalls, static_cast<int>(expected.size()));
    // Made ahead out of sight: nothing under the crate's parent but the crate yet.
    EXPECT_EQ(yard.children().size(), 1u);
    EXPECT_TRUE(hook.calls.empty());

    const size_t before = ObjectsIn(e);
    const std::vector<Object*> made = crate.GetComponent<Fracture>()->Demolish();
    EXPECT_EQ(ObjectsIn(e), before);  // no object was made
    ASSERT_EQ(made.size(), expected.size());
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(made[i]->name);
        EXPECT_EQ(made[i]->parent(), &yard);
        EXPECT_EQ(made[i]->siblingIndex(), expected[i]->siblingIndex());
        ExpectSameLook(LookOf(*made[i], hook.CallsFor(made[i])),
                       LookOf(*expected[i], freshHook.CallsFor(expected[i])));
    }
    // And they behave as new ones: they fall onto nothing and keep falling.
    for (int i = 0; i < 30; ++i) {
        e.RunFrame();
        fresh.RunFrame();
    }
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_NEAR(glm::length(made[i]->transform().position() - expected[i]->transform().position()), 0.0f,
                    1e-4f);
}

// The cap on fragments made ahead is per scene: a level that reached it leaves the next one its
// own fragments made ahead, so that demolitions there make no new objects either.
TEST(FractureReuse, TheCapOnFragmentsMadeAheadStartsAgainInTheNextScene) {
    testing_support::TempContent files;
    files.Write("scenes/Main.json", R"({"objects": [{"name": "Ground"}]})");
    files.Write("scenes/Second.json", R"({"objects": [{"name": "Ground"}]})");
    ContentLibrary lib(files.dir());
    Engine e;
    e.SetContent(&lib);
    int shells = 0;
    SetFragmentShellSetUp(e, [&](Object&) { ++shells; });
    // Crates prepared ahead, in frames of their own, until each has its cut.
    const auto prepare = [&](const std::vector<Object*>& crates) {
        for (int frame = 0; frame < 1000; ++frame) {
            if (std::all_of(crates.begin(), crates.end(),
                            [](Object* c) { return c->GetComponent<Fracture>()->preparedCut() != nullptr; }))
                return;
            e.RunFrame();
        }
        FAIL() << "the crates were not all cut";
    };

    e.LoadScene("Main");
    e.RunFrame();
    Object& yard = e.CreateObject("Yard");
    std::vector<Object*> crates;
    const int enough = static_cast<int>(Fracture::kFragmentsAhead) / 6 + 2;
    for (int i = 0; i < enough; ++i)
        crates.push_back(&Crate(e, {4.0f * static_cast<float>(i), 1.0f, 0.0f}, &yard, 20 + i, true));
    prepare(crates);
    EXPECT_EQ(shells, static_cast<int>(Fracture::kFragmentsAhead)) << "the first scene fills the cap";

    e.LoadScene("Second");
    e.RunFrame();
    Object& crate = Crate(e, {0.0f, 1.0f, 0.0f}, &e.CreateObject("Yard"), 7, true);
    shells = 0;
    prepare({&crate});
    EXPECT_EQ(shells, 6) << "the second scene's crate has its fragments made ahead";
    const size_t before = ObjectsIn(e);
    EXPECT_EQ(crate.GetComponent<Fracture>()->Demolish().size(), 6u);
    EXPECT_EQ(ObjectsIn(e), before) << "no object was made";
}
