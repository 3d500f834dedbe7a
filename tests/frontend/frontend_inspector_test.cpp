/*
 * Runs the inspector model against live engine objects and compares what it returns with values
 * worked out by hand. The model's functions hand back plain data (hierarchy rows, field views,
 * timing samples, pool counts and 2D segments), so the tests compare names, addresses and pixel
 * positions. The field test needs the type registrations at namespace scope, which are constructed
 * before the tests run. The tests that project points share one simple camera matrix, so each
 * expected pixel can be checked with mental arithmetic.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_debug.h"
#include "frontend/inspector_model.h"

namespace {

// A component with one field of each kind the overlay shows, below a registered base.
class ProbeBase : public engine::Component {
  public:
    float Speed = 2.5f;
};
class InspectorProbe : public ProbeBase {
  public:
    enum class Mode { kIdle, kRunning };
    bool Armed = true;
    int Count = 3;
    glm::vec3 Offset{1.0f, 2.0f, 3.0f};
    Mode State = Mode::kRunning;
    std::string Label = "probe";
    engine::Ref<engine::Object> Target;
    // Left out of the registration below on purpose: if it were listed, the field count would no
    // longer match the table, and its value also shows that edits to other fields leave it alone.
    int unlisted = 9;
};
// Objects in one source file are constructed in the order they are defined, so the base is
// registered before the class that names it as its base. Keep this one first.
const engine::Registration<ProbeBase> kBase("InspectorProbeBase",
                                            [](auto& t) { t.Field("Speed", &ProbeBase::Speed); });
const engine::Registration<InspectorProbe, ProbeBase> kProbe("InspectorProbe", [](auto& t) {
    t.Field("Armed", &InspectorProbe::Armed);
    t.Field("Count", &InspectorProbe::Count);
    t.Field("Offset", &InspectorProbe::Offset);
    // The enum's values are listed here, yet the field still formats as its number: kRunning reads
    // as "1".
    t.Field("State", &InspectorProbe::State, {InspectorProbe::Mode::kIdle, InspectorProbe::Mode::kRunning});
    t.Field("Label", &InspectorProbe::Label);
    t.Field("Target", &InspectorProbe::Target);
});
class Unregistered : public engine::Component {};

// Flattens rows into strings with one dot per level, so a single comparison covers order, nesting
// and names: Brick at depth 2 becomes "..Brick". A negative depth would turn into a huge count in
// the cast, so depths must start at 0.
std::vector<std::string> Names(const std::vector<frontend::HierarchyRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(std::string(size_t(r.depth), '.') + r.object->name);
    return out;
}

TEST(FrontendInspector, HierarchyListsSceneThenSurvivorsAndOpensOnlyExpandedObjects) {
    engine::Engine engine;
    engine::Object& level = engine.CreateObject("Level");
    engine::Object& wall = engine.CreateObject("Wall", &level);
    engine.CreateObject("Brick", &wall);
    engine.CreateObject("Wall", &level);  // same name as a sibling
    engine::Object& keeper = engine.CreateObject("Keeper");
    engine.CreateObject("Pool", &keeper);
    engine.SurviveSceneLoads(keeper);
    engine::Object& gone = engine.CreateObject("Gone");
    // No frame runs between this and the first listing, so a destroyed root has to vanish from the
    // rows at once.
    engine.Destroy(gone);

    auto closed = frontend::BuildHierarchyRows(engine, {});
    EXPECT_EQ(Names(closed), (std::vector<std::string>{"Level", "Keeper"}));
    EXPECT_FALSE(closed[0].survivor);
    EXPECT_TRUE(closed[1].survivor);
    EXPECT_TRUE(closed[0].hasChildren);
    EXPECT_FALSE(closed[0].expanded);

    // Paths from one build are the keys for the next, so they have to stay the same between calls
    // while the objects do.
    auto levelOpen = frontend::BuildHierarchyRows(engine, {closed[0].path});
    ASSERT_EQ(Names(levelOpen), (std::vector<std::string>{"Level", ".Wall", ".Wall", "Keeper"}));
    // Siblings of one name are told apart, so opening one does not open the other.
    EXPECT_NE(levelOpen[1].path, levelOpen[2].path);
    // Opens Level, the first of its two Walls, and Keeper. Brick therefore appears under the first
    // Wall only, and the second Wall stays shut.
    auto wallOpen = frontend::BuildHierarchyRows(engine, {closed[0].path, levelOpen[1].path, closed[1].path});
    EXPECT_EQ(Names(wallOpen),
              (std::vector<std::string>{"Level", ".Wall", "..Brick", ".Wall", "Keeper", ".Pool"}));
    // The names cannot tell the two Walls apart, so the parent's address proves that the right one
    // was opened.
    EXPECT_EQ(wallOpen[2].object->parent(), &wall);
    // Only Keeper was passed to SurviveSceneLoads; its child's row must carry the flag as well.
    EXPECT_TRUE(wallOpen[5].survivor);
    // An expanded path of an object without children opens nothing.
    EXPECT_FALSE(wallOpen[3].expanded);
}

TEST(FrontendInspector, FieldsAreReadAndWrittenThroughTheRegistryUnderTheirContentNames) {
    engine::Engine engine;
    engine::Object& o = engine.CreateObject("Probe");
    auto& probe = o.AddComponent<InspectorProbe>();
    o.AddComponent<Unregistered>();

    const auto components = frontend::ReadComponents(o);
    // Components come in the order they were added. The assertion stops the test before the
    // indexing below could run past the end.
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components[1].type, "(unregistered)");
    EXPECT_TRUE(components[1].fields.empty());
    const auto& rows = components[0];
    EXPECT_EQ(rows.type, "InspectorProbe");
    EXPECT_EQ(rows.component, &probe);

    using K = engine::FieldKind;
    struct Expected {
        const char* name;
        K kind;
        const char* text;
        // The address the view must point at, untyped so that members of different types fit in
        // one table. Comparing addresses proves the view refers to the live member and not to a
        // copy.
        const void* member;
    };
    // The order matters, since rows are compared by index: base fields, then the class's own
    // fields in the order they were registered.
    const Expected expected[] = {
        {"Speed", K::kFloat, "2.5", &probe.Speed},  // the base's field first
        {"Armed", K::kBool, "true", &probe.Armed},        {"Count", K::kInt, "3", &probe.Count},
        {"Offset", K::kVec3, "(1, 2, 3)", &probe.Offset}, {"State", K::kEnum, "1", &probe.State},
        {"Label", K::kString, "\"probe\"", &probe.Label}, {"Target", K::kRef, "none", nullptr},  // empty
    };
    ASSERT_EQ(rows.fields.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(rows.fields[i].name, expected[i].name);
        EXPECT_EQ(rows.fields[i].view.kind, expected[i].kind);
        EXPECT_EQ(rows.fields[i].view.data, expected[i].member);
        EXPECT_EQ(frontend::FormatField(rows.fields[i].view), expected[i].text);
    }

    // A reference reads as its live target.
    engine::Object& other = engine.CreateObject("Other");
    // Field 6 is Target. The rows read earlier still hold a null pointer for it, so the components
    // are read again after each change of target.
    probe.Target.Reset(&other);
    EXPECT_EQ(frontend::FormatField(frontend::ReadComponents(o)[0].fields[6].view), "Other");
    // A reference to a component reads as its object's name plus the registered type, although the
    // reference itself is only typed as Component.
    engine::Ref<engine::Component> toComponent(&probe);
    EXPECT_EQ(frontend::FormatField(engine::ViewOf(toComponent)), "Probe (InspectorProbe)");
    // Target is not reset here; destroying the object it points at is enough to make it read as
    // empty.
    engine.Destroy(other);
    EXPECT_EQ(frontend::FormatField(frontend::ReadComponents(o)[0].fields[6].view), "none");

    // An edit in the overlay lands on the live component.
    *static_cast<float*>(rows.fields[0].view.data) = 7.0f;
    *static_cast<bool*>(rows.fields[1].view.data) = false;
    *static_cast<int*>(rows.fields[2].view.data) = -4;
    // A vector is edited as three consecutive floats, so index 2 is z: (1, 2, 3) becomes (1, 2,
    // 9).
    static_cast<float*>(rows.fields[3].view.data)[2] = 9.0f;
    EXPECT_EQ(probe.Speed, 7.0f);
    EXPECT_FALSE(probe.Armed);
    EXPECT_EQ(probe.Count, -4);
    EXPECT_EQ(probe.Offset, glm::vec3(1.0f, 2.0f, 9.0f));
    EXPECT_EQ(probe.unlisted, 9);

    // A destroyed component is no longer listed.
    engine.Destroy(probe);
    // The one left is the unregistered component.
    EXPECT_EQ(frontend::ReadComponents(o).size(), 1u);
}

TEST(FrontendInspector, TimingRingKeepsTheNewestSamplesOldestFirst) {
    frontend::TimingRing ring;
    EXPECT_EQ(ring.size(), 0u);
    // An empty ring has to give a plain zero, with no sample to take a maximum from.
    EXPECT_EQ(ring.MaxTotal(), 0.0f);
    // The values are physics, update and render times in that order, as the three accessors below
    // confirm.
    ring.Push({0.25f, 1.0f, 0.5f});
    ring.Push({3.0f, 2.0f, 4.0f});
    EXPECT_EQ(ring.Physics(), (std::vector<float>{0.25f, 3.0f}));
    EXPECT_EQ(ring.Updates(), (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(ring.Renders(), (std::vector<float>{0.5f, 4.0f}));
    // The largest sum within one sample: the first adds up to 1.75, the second to 3 + 2 + 4 = 9.
    EXPECT_EQ(ring.MaxTotal(), 9.0f);

    const size_t n = frontend::TimingRing::kCapacity;
    // With the two samples above, n + 7 are pushed in all. Those two and the loop's 0 to 4 drop
    // out, leaving 5 to n + 4.
    for (size_t i = 0; i < n + 5; ++i) ring.Push({0.0f, float(i), 0.0f});
    ASSERT_EQ(ring.size(), n);
    EXPECT_EQ(ring.at(0).updateMs, 5.0f);  // the first five of the loop are overwritten
    EXPECT_EQ(ring.at(n - 1).updateMs, float(n + 4));
    const std::vector<float> updates = ring.Updates();
    // Each value must be one more than the last, so a list that began at the wrong slot would show
    // a jump where the ring wraps.
    for (size_t i = 1; i < updates.size(); ++i) ASSERT_EQ(updates[i], updates[i - 1] + 1.0f) << i;
    EXPECT_EQ(ring.MaxTotal(), float(n + 4));
}

TEST(FrontendInspector, PoolsAreChildrenOfOneNameCountedByActivity) {
    engine::Engine engine;
    engine::Object& arrows = engine.CreateObject("ArrowsManager");
    for (int i = 0; i < 5; ++i) engine.CreateObject("Arrow", &arrows).SetActive(i < 2);
    engine.CreateObject("Sight", &arrows);  // one of a kind: no pool
    engine::Object& enemy = engine.CreateObject("Enemy");
    // One level down, so the owner is expected as a path, "Enemy/Gun", and not as a bare name.
    engine::Object& gun = engine.CreateObject("Gun", &enemy);
    for (int i = 0; i < 3; ++i) engine.CreateObject("Bolt", &gun);
    engine::Object& coins = engine.CreateObject("CoinManager");
    // A pool with nothing active must still be listed, as 0 of 4.
    for (int i = 0; i < 4; ++i) engine.CreateObject("Coin", &coins).SetActive(false);
    engine.SurviveSceneLoads(coins);
    // Two of a name fall short of the default threshold, while the three Bolts above meet it.
    engine::Object& pair = engine.CreateObject("Pair");
    engine.CreateObject("Twin", &pair);
    engine.CreateObject("Twin", &pair);

    const auto pools = frontend::CountPools(engine);
    struct Row {
        std::string owner, member;
        int active, total;
    };
    std::vector<Row> got;
    for (const auto& p : pools) got.push_back({p.owner, p.member, p.active, p.total});
    ASSERT_EQ(got.size(), 3u);
    const Row want[] = {
        {"ArrowsManager", "Arrow", 2, 5}, {"Enemy/Gun", "Bolt", 3, 3}, {"CoinManager", "Coin", 0, 4}};
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(want[i].member);
        EXPECT_EQ(got[i].owner, want[i].owner);
        EXPECT_EQ(got[i].member, want[i].member);
        EXPECT_EQ(got[i].active, want[i].active);
        EXPECT_EQ(got[i].total, want[i].total);
    }
    // A lower threshold takes the pair too.
    EXPECT_EQ(frontend::CountPools(engine, 2).size(), 4u);
}

TEST(FrontendInspector, ColliderWireframesProjectEnabledCollidersInFrontOfTheCamera) {
    engine::Engine engine;
    // Clip w is the point's z: in front of the camera for z > 0.
    glm::mat4 viewProjection(1.0f);
    // glm indexes by column and then row, so this puts z into w, and the next line removes the
    // constant 1 that w would otherwise get.
    viewProjection[2][3] = 1.0f;
    viewProjection[3][3] = 0.0f;
    engine::Object& box = engine.CreateObject("Box");
    box.transform().localPosition = {0.0f, 0.0f, 2.0f};
    box.AddComponent<engine::BoxCollider>().size = glm::vec3(2.0f, 2.0f, 0.0f);  // flat: every corner at z 2
    engine::Object& trigger = engine.CreateObject("Trigger");
    trigger.transform().localPosition = {0.0f, 0.0f, 4.0f};
    auto& sphere = trigger.AddComponent<engine::SphereCollider>();
    sphere.isTrigger = true;
    // The sphere spans z 3 to 5, wholly in front of the camera, so none of its segments is lost
    // and the count below can be exact.
    sphere.radius = 1.0f;
    // The object stays at the origin; the collider's own centre offset is what puts the box behind
    // the camera.
    engine.CreateObject("Behind").AddComponent<engine::BoxCollider>().center = {0.0f, 0.0f, -5.0f};
    engine.CreateObject("Off").AddComponent<engine::BoxCollider>().SetEnabled(false);
    engine::Object& hidden = engine.CreateObject("Hidden");
    hidden.transform().localPosition = {0.0f, 0.0f, 3.0f};
    hidden.AddComponent<engine::BoxCollider>();
    // The collider itself stays enabled here. At z 3 it would add twelve edges if the object's
    // activity were ignored.
    hidden.SetActive(false);

    const auto segments = frontend::ColliderWireframes(engine, viewProjection, {200.0f, 100.0f});
    int boxEdges = 0, triggerEdges = 0;
    // Starts inside out, so the first point sets both bounds.
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const auto& s : segments) {
        if (s.trigger) {
            ++triggerEdges;
            continue;
        }
        ++boxEdges;
        for (glm::vec2 p : {s.a, s.b}) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    // The flat box still counts twelve edges, four of which have no length because they run along
    // z.
    EXPECT_EQ(boxEdges,
              12);  // only the box in front; the one behind, the disabled and the hidden are left out
    EXPECT_EQ(triggerEdges, 3 * 24);
    // Corners at x, y = +-1 over z 2 land at a quarter and three quarters of the overlay, y down.
    EXPECT_FLOAT_EQ(lo.x, 50.0f);
    EXPECT_FLOAT_EQ(hi.x, 150.0f);
    // The top edge: y = 1 over z 2 is 0.5, and 50 - 50 * 0.5 = 25.
    EXPECT_FLOAT_EQ(lo.y, 25.0f);
    EXPECT_FLOAT_EQ(hi.y, 75.0f);
}

}  // namespace

namespace {

// Clip w is the point's z, as above: (x, y, z) lands at pixel (100 + 100 x / z, 50 - 50 y / z).
glm::mat4 DepthIsW() {
    glm::mat4 m(1.0f);
    m[2][3] = 1.0f;
    m[3][3] = 0.0f;
    return m;
}

// Keeps the lines in their original order, which the tests rely on when they index the result.
std::vector<frontend::DebugLine> OfKind(const std::vector<frontend::DebugLine>& lines,
                                        frontend::DebugLine::Kind kind) {
    std::vector<frontend::DebugLine> out;
    for (const auto& l : lines)
        if (l.kind == kind) out.push_back(l);
    return out;
}

// A failure is reported at the lines in here and not at the caller's, so the label is what tells
// which point was wrong.
void ExpectPixel(glm::vec2 got, glm::vec2 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
}

}  // namespace

TEST(FrontendInspector, ContactsAreCrossesWithTheirNormalAndNoneBehindTheCamera) {
    using Kind = frontend::DebugLine::Kind;
    std::vector<engine::DebugContact> contacts(3);
    contacts[0].point = {0.0f, 0.0f, 2.0f};
    contacts[0].normal = {0.0f, 1.0f, 0.0f};
    contacts[1].point = {1.0f, 0.0f, 2.0f};
    contacts[1].normal = {0.0f, 1.0f, 0.0f};
    contacts[1].trigger = true;
    contacts[2].point = {0.0f, 0.0f, -1.0f};  // behind
    contacts[2].normal = {0.0f, 1.0f, 0.0f};

    // The cross is 6 pixels wide at any depth, so its corners lie 3 from the centre. The normal's
    // 0.4 is a length in the world and shrinks with depth: 50 - 50 * 0.4 / 2 = 40.
    const auto lines = frontend::ContactMarks(contacts, DepthIsW(), {200.0f, 100.0f}, 6.0f, 0.4f);
    const auto solid = OfKind(lines, Kind::Contact);
    ASSERT_EQ(solid.size(), 2u);
    ExpectPixel(solid[0].a, {97.0f, 47.0f}, "cross, first stroke");
    ExpectPixel(solid[0].b, {103.0f, 53.0f}, "cross, first stroke");
    ExpectPixel(solid[1].a, {97.0f, 53.0f}, "cross, second stroke");
    ExpectPixel(solid[1].b, {103.0f, 47.0f}, "cross, second stroke");
    const auto normals = OfKind(lines, Kind::Normal);
    ASSERT_EQ(normals.size(), 1u);  // a trigger's overlap pushes nothing: no normal
    ExpectPixel(normals[0].a, {100.0f, 50.0f}, "normal from the point");
    ExpectPixel(normals[0].b, {100.0f, 40.0f}, "normal 0.4 up at depth 2");
    const auto overlaps = OfKind(lines, Kind::TriggerContact);
    ASSERT_EQ(overlaps.size(), 2u);
    // The midpoint is the same whichever way the stroke runs: 100 + 100 * 1 / 2 = 150.
    ExpectPixel((overlaps[0].a + overlaps[0].b) * 0.5f, {150.0f, 50.0f}, "trigger cross centre");
    EXPECT_EQ(lines.size(), 5u);  // the point behind the camera draws nothing
}

TEST(FrontendInspector, QueriesAreDrawnUpToTheirHitOrTheirFullLength) {
    using Kind = frontend::DebugLine::Kind;
    using Q = engine::DebugQuery;
    std::vector<Q> queries(6);
    // A hit from x -1 to the hit at x 1, though it looked 4 far.
    queries[0].kind = Q::Kind::Ray;
    queries[0].origin = {-1.0f, 0.0f, 2.0f};
    queries[0].direction = {1.0f, 0.0f, 0.0f};
    // Drawn at full length the ray would end at x 3, which is pixel 250; the hit at x 1 gives 150.
    queries[0].length = 4.0f;
    queries[0].hit = true;
    queries[0].hitPoint = {1.0f, 0.0f, 2.0f};
    queries[0].hitDistance = 2.0f;
    // A miss at its full length.
    queries[1].kind = Q::Kind::RayAll;
    queries[1].origin = {-1.0f, 1.0f, 2.0f};
    queries[1].direction = {1.0f, 0.0f, 0.0f};
    queries[1].length = 1.0f;
    // A miss from behind the camera: its far part still shows.
    queries[2].kind = Q::Kind::CapsuleSweep;
    // Runs from z -2 to z 2 and so passes through z 0, where the projection would divide by zero.
    // The line has to be cut before it is projected.
    queries[2].origin = {1.0f, 0.0f, -2.0f};
    queries[2].direction = {0.0f, 0.0f, 1.0f};
    queries[2].length = 4.0f;
    // A sphere test that found something.
    queries[3].kind = Q::Kind::Sphere;
    queries[3].origin = {0.0f, 0.0f, 5.0f};
    queries[3].radius = 0.5f;
    queries[3].hit = true;
    // Capsule overlaps: only one that pushes draws, as its push.
    queries[4].kind = Q::Kind::CapsuleOverlap;
    queries[4].origin = {0.0f, 0.0f, 2.0f};
    // Copied before the hit is set, so the two differ only in the hit and its point, and the first
    // of them must draw nothing.
    queries[5] = queries[4];
    queries[5].hit = true;
    queries[5].hitPoint = {0.0f, -1.0f, 2.0f};

    const auto lines = frontend::QueryLines(queries, DepthIsW(), {200.0f, 100.0f}, 8.0f);
    const auto hits = OfKind(lines, Kind::RayHit);
    ASSERT_EQ(hits.size(), 1u);
    ExpectPixel(hits[0].a, {50.0f, 50.0f}, "hit ray start");
    ExpectPixel(hits[0].b, {150.0f, 50.0f}, "hit ray ends at the hit");
    const auto marks = OfKind(lines, Kind::HitMark);
    ASSERT_EQ(marks.size(), 2u);
    ExpectPixel((marks[0].a + marks[0].b) * 0.5f, {150.0f, 50.0f}, "mark at the hit");
    // The mark is 8 pixels wide and high, so each stroke is the diagonal of that square, about
    // 11.3 pixels.
    EXPECT_NEAR(glm::distance(marks[0].a, marks[0].b), 8.0f * std::sqrt(2.0f), 1e-3f);

    const auto misses = OfKind(lines, Kind::RayMiss);
    // Both query kinds that missed end up as the same kind of line, in the order of the queries:
    // the level one first, then the one from behind.
    ASSERT_EQ(misses.size(), 2u);
    ExpectPixel(misses[0].a, {50.0f, 25.0f}, "miss start");
    ExpectPixel(misses[0].b, {100.0f, 25.0f}, "miss at full length");
    ExpectPixel(misses[1].b, {150.0f, 50.0f}, "far end of the ray from behind");
    EXPECT_GT(misses[1].a.x, 150.0f);  // cut at the eye: its near end runs off to the side
    // An infinite x would pass the comparison above, so finiteness is checked separately.
    EXPECT_TRUE(std::isfinite(misses[1].a.x) && std::isfinite(misses[1].a.y));

    const auto overlaps = OfKind(lines, Kind::Overlap);
    // The sphere gives 72 segments and the capsule's push one more, which comes last because its
    // query does.
    ASSERT_EQ(overlaps.size(), 3u * 24u + 1u);
    // Stops one short of the end, leaving out the push.
    for (size_t i = 0; i + 1 < overlaps.size(); ++i) EXPECT_TRUE(overlaps[i].hit);
    ExpectPixel(overlaps.back().a, {100.0f, 50.0f}, "push from the capsule");
    ExpectPixel(overlaps.back().b, {100.0f, 75.0f}, "push out");
    // 1 + 2 + 2 + 73 = 78 lines: nothing of another kind was drawn, and the capsule without a hit
    // added none.
    EXPECT_EQ(lines.size(), hits.size() + marks.size() + misses.size() + overlaps.size());
}
