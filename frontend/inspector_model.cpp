/*
 * Turns the engine's live state into plain lists that an overlay can draw: hierarchy rows,
 * component fields, timing history, pool counts and coloured lines in pixels. The row builders
 * walk object trees recursively, handing down a path and appending to one output vector. The line
 * builders push points through a view-projection matrix into clip space, then divide by w to reach
 * pixels, so what lies behind the eye has to be dropped or cut before that division. The lists are
 * built afresh on each call, while rows and field views point at engine objects without keeping
 * them alive. Only the timing ring keeps state between calls.
 */
#include "frontend/inspector_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_debug.h"

namespace frontend {

namespace {

// Appends the object's row before its children's, which gives depth-first order. A dead object
// hides its whole subtree. Paths grow by one step a level: the first root under prefix "scene#0"
// becomes "scene#0/Root", and its child with sibling index 2 "scene#0/Root/Arm#2". The same string
// is the key looked up in `expanded`, so changing its form makes remembered keys miss.
void AddRows(engine::Object& o, const std::string& parentPath, int depth, bool survivor,
             const std::set<std::string>& expanded, std::vector<HierarchyRow>& out) {
    if (!o.alive()) return;
    HierarchyRow row;
    row.object = &o;
    row.path = parentPath;
    row.path += '/';
    row.path += o.name;
    // Siblings may share a name; the index keeps the path one object's.
    if (o.parent()) {
        row.path += '#';
        row.path += std::to_string(o.siblingIndex());
    }
    row.depth = depth;
    row.survivor = survivor;
    row.hasChildren = !o.children().empty();
    // A path that stays in `expanded` after its object lost its last child has no effect until
    // children return.
    row.expanded = row.hasChildren && expanded.count(row.path) > 0;
    out.push_back(row);
    if (!row.expanded) return;
    // A local copy, not a reference into `out`: the recursion grows that vector and may move its
    // rows.
    const std::string path = row.path;
    for (const auto& child : o.children()) AddRows(*child, path, depth + 1, survivor, expanded, out);
}

void AddScene(const engine::Scene& scene, const std::string& prefix, bool survivor,
              const std::set<std::string>& expanded, std::vector<HierarchyRow>& out) {
    int index = 0;
    for (const auto& root : scene.roots()) {
        // The number is taken before AddRows tests whether the root is alive, so a dead root still
        // uses one up.
        AddRows(*root, prefix + "#" + std::to_string(index++), 0, survivor, expanded, out);
    }
}

// Groups the live direct children by name, reports groups that are large enough, then does the
// same for each child. With a minimum of 3, four children "Arrow" of which three are active and
// one "Bow" give the single row Arrow, 3 of 4. Owner paths carry no sibling index here, so two
// rows may have equal paths.
void CountUnder(const engine::Object& o, const std::string& path, int minMembers, std::vector<PoolRow>& out) {
    if (!o.alive()) return;
    std::map<std::string, std::pair<int, int>> byName;  // name -> (active, total)
    for (const auto& child : o.children()) {
        if (!child->alive()) continue;
        // A name seen for the first time starts at (0, 0); the bindings refer to the map's entry,
        // so the increments below are kept.
        auto& [active, total] = byName[child->name];
        ++total;
        if (child->activeSelf()) ++active;
    }
    for (const auto& [name, counts] : byName)
        if (counts.second >= minMembers) out.push_back({path, name, counts.first, counts.second});
    for (const auto& child : o.children()) CountUnder(*child, path + "/" + child->name, minMembers, out);
}

// Draws local-space edges of one collider through its object's pose.
class WireframeBuilder {
  public:
    WireframeBuilder(const glm::mat4& viewProjection, glm::vec2 size, std::vector<ScreenSegment>& out)
        : viewProjection_(viewProjection), size_(size), out_(out) {}
    // Has to run before the edges of each collider: the matrix and the trigger flag stay in force
    // until the next call.
    void Begin(const glm::mat4& localToWorld, bool trigger) {
        toClip_ = viewProjection_ * localToWorld;
        trigger_ = trigger;
    }
    void Edge(const glm::vec3& a, const glm::vec3& b) {
        const glm::vec4 ca = toClip_ * glm::vec4(a, 1.0f), cb = toClip_ * glm::vec4(b, 1.0f);
        // Dividing by a w near zero throws the pixel far off, and a negative w mirrors it, so one
        // bad end drops the whole edge.
        if (ca.w <= 1e-4f || cb.w <= 1e-4f) return;
        out_.push_back({Pixel(ca), Pixel(cb), trigger_});
    }
    // Bits 0, 1 and 2 of a corner's number choose the positive side on X, Y and Z: corner 5 is
    // (+x, -y, +z).
    void Box(const glm::vec3& center, const glm::vec3& full) {
        const glm::vec3 h = full * 0.5f;
        auto corner = [&](int i) {
            return center + glm::vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
        };
        // Joins each corner to those with one more bit set, which yields the 12 edges once each
        // instead of twice.
        for (int i = 0; i < 8; ++i)
            for (int bit : {1, 2, 4})
                if (!(i & bit)) Edge(corner(i), corner(i | bit));
    }
    // A ring about `axis` (0 X, 1 Y, 2 Z).
    void Ring(const glm::vec3& center, float radius, int axis) {
        constexpr int kSteps = 24;
        auto at = [&](int step) {
            const float t = 6.2831853f * float(step) / float(kSteps);
            glm::vec3 p(0.0f);
            // The other two axes span the ring's plane: for axis 1 these are 2 and 0, so the ring
            // lies in ZX.
            p[(axis + 1) % 3] = radius * std::cos(t);
            p[(axis + 2) % 3] = radius * std::sin(t);
            return center + p;
        };
        for (int i = 0; i < kSteps; ++i) Edge(at(i), at(i + 1));
    }

  private:
    // Clip space to pixels, with Y flipped because it points up in clip space and down on the
    // overlay. At 1280 x 720 the centre (0, 0) lands on (640, 360), and y = 1 on row 0. Callers
    // must have ruled out a w of zero or less.
    glm::vec2 Pixel(const glm::vec4& clip) const {
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return {(ndc.x * 0.5f + 0.5f) * size_.x, (0.5f - ndc.y * 0.5f) * size_.y};
    }
    glm::mat4 viewProjection_;
    glm::vec2 size_;
    std::vector<ScreenSegment>& out_;
    glm::mat4 toClip_{1.0f};
    bool trigger_ = false;
};

// World points and segments to overlay pixels for the debug view; segments are cut at the near
// side of the camera instead of dropped, so a ray from behind the eye still shows its far part.
class DebugProjector {
  public:
    DebugProjector(const glm::mat4& viewProjection, glm::vec2 size, std::vector<DebugLine>& out)
        : viewProjection_(viewProjection), size_(size), out_(out) {}

    void Segment(const glm::vec3& a, const glm::vec3& b, DebugLine::Kind kind, bool hit = false) {
        glm::vec4 ca = viewProjection_ * glm::vec4(a, 1.0f), cb = viewProjection_ * glm::vec4(b, 1.0f);
        if (ca.w < kNear && cb.w < kNear) return;
        // The cut is made in clip space, before the divide, where the segment is still straight
        // and evenly spaced. With w from -1 to 3 the factor is 1.001 / 4, about 0.25, which moves
        // the end to w = kNear. At most one of the two cuts applies, since both ends being too
        // near has already returned, so the divisor is not zero.
        if (ca.w < kNear) ca = glm::mix(ca, cb, (kNear - ca.w) / (cb.w - ca.w));
        if (cb.w < kNear) cb = glm::mix(cb, ca, (kNear - cb.w) / (ca.w - cb.w));
        out_.push_back({Pixel(ca), Pixel(cb), kind, hit});
    }
    // A screen-aligned cross about a world point; none when it is behind the camera.
    void Cross(const glm::vec3& at, float pixels, DebugLine::Kind kind) {
        const glm::vec4 c = viewProjection_ * glm::vec4(at, 1.0f);
        if (c.w < kNear) return;
        const glm::vec2 p = Pixel(c);
        const float h = pixels * 0.5f;
        out_.push_back({p + glm::vec2(-h, -h), p + glm::vec2(h, h), kind, true});
        out_.push_back({p + glm::vec2(-h, h), p + glm::vec2(h, -h), kind, true});
    }
    // Each of the 24 steps of a ring is cut on its own, so a sphere around the camera still shows
    // the part in front.
    void Rings(const glm::vec3& centre, float radius, DebugLine::Kind kind, bool hit) {
        constexpr int kSteps = 24;
        for (int axis = 0; axis < 3; ++axis) {
            auto at = [&](int step) {
                const float t = 6.2831853f * float(step) / float(kSteps);
                glm::vec3 p(0.0f);
                p[(axis + 1) % 3] = radius * std::cos(t);
                p[(axis + 2) % 3] = radius * std::sin(t);
                return centre + p;
            };
            for (int i = 0; i < kSteps; ++i) Segment(at(i), at(i + 1), kind, hit);
        }
    }

  private:
    static constexpr float kNear = 1e-3f;
    glm::vec2 Pixel(const glm::vec4& clip) const {
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return {(ndc.x * 0.5f + 0.5f) * size_.x, (0.5f - ndc.y * 0.5f) * size_.y};
    }
    glm::mat4 viewProjection_;
    glm::vec2 size_;
    std::vector<DebugLine>& out_;
};

}  // namespace

std::vector<DebugLine> ContactMarks(const std::vector<engine::DebugContact>& contacts,
                                    const glm::mat4& viewProjection, glm::vec2 size, float crossPixels,
                                    float normalLength) {
    std::vector<DebugLine> out;
    DebugProjector draw(viewProjection, size, out);
    for (const engine::DebugContact& c : contacts) {
        // Cross returns no result; an unchanged length is how the loop learns that the point was
        // not drawn, and then the normal is skipped too.
        const size_t before = out.size();
        draw.Cross(c.point, crossPixels,
                   c.trigger ? DebugLine::Kind::TriggerContact : DebugLine::Kind::Contact);
        if (out.size() == before) continue;  // behind the camera
        if (!c.trigger) draw.Segment(c.point, c.point + c.normal * normalLength, DebugLine::Kind::Normal);
    }
    return out;
}

std::vector<DebugLine> QueryLines(const std::vector<engine::DebugQuery>& queries,
                                  const glm::mat4& viewProjection, glm::vec2 size, float crossPixels) {
    using Kind = engine::DebugQuery::Kind;
    std::vector<DebugLine> out;
    DebugProjector draw(viewProjection, size, out);
    for (const engine::DebugQuery& q : queries) {
        switch (q.kind) {
            case Kind::Ray:
            case Kind::RayAll:
            case Kind::CapsuleSweep:
                draw.Segment(q.origin, q.end(), q.hit ? DebugLine::Kind::RayHit : DebugLine::Kind::RayMiss,
                             q.hit);
                if (q.hit) draw.Cross(q.hitPoint, crossPixels, DebugLine::Kind::HitMark);
                break;
            case Kind::Sphere:
                draw.Rings(q.origin, q.radius, DebugLine::Kind::Overlap, q.hit);
                break;
            case Kind::CapsuleOverlap:
                // For this kind `hitPoint` serves as the far end of the push line, and no cross is
                // drawn.
                if (q.hit) draw.Segment(q.origin, q.hitPoint, DebugLine::Kind::Overlap, true);
                break;
        }
    }
    return out;
}

// Shapes are described in the collider's local space, so Begin sets the object's pose first and
// the shape's edges follow.
std::vector<ScreenSegment> ColliderWireframes(engine::Engine& engine, const glm::mat4& viewProjection,
                                              glm::vec2 size) {
    std::vector<ScreenSegment> out;
    WireframeBuilder draw(viewProjection, size, out);
    for (engine::Collider* c : engine.Each<engine::Collider>()) {
        if (!c->alive() || !c->enabled() || !c->object().activeInHierarchy()) continue;
        const engine::ShapeDesc shape = c->shape();
        draw.Begin(c->transform().localToWorld(), c->isTrigger);
        switch (shape.kind) {
            case engine::ShapeDesc::Kind::Box:
                draw.Box(shape.center, shape.size);
                break;
            case engine::ShapeDesc::Kind::Sphere:
                for (int axis = 0; axis < 3; ++axis) draw.Ring(shape.center, shape.radius, axis);
                break;
            case engine::ShapeDesc::Kind::Capsule: {
                glm::vec3 along(0.0f);
                // Distance from the middle to the centre of each round end: height 2 and radius
                // 0.5 give 0.5, so the rings reach 1 either way. A height below twice the radius
                // clamps to 0 and both ends coincide, like a sphere.
                along[shape.axis] = std::max(shape.height * 0.5f - shape.radius, 0.0f);
                for (const glm::vec3& end : {shape.center - along, shape.center + along})
                    for (int axis = 0; axis < 3; ++axis) draw.Ring(end, shape.radius, axis);
                break;
            }
            case engine::ShapeDesc::Kind::Hull: {
                // Without this test the first point, which seeds the bounds below, would be read
                // from an empty list.
                if (!shape.points || shape.points->empty()) break;
                // Seeded with a real point, not zero, so that a hull away from the origin does not
                // get bounds stretched to it.
                glm::vec3 lo((*shape.points)[0]), hi(lo);
                for (const glm::vec3& p : *shape.points) {
                    lo = glm::min(lo, p);
                    hi = glm::max(hi, p);
                }
                draw.Box((lo + hi) * 0.5f, hi - lo);
                break;
            }
        }
    }
    return out;
}

std::vector<HierarchyRow> BuildHierarchyRows(engine::Engine& engine, const std::set<std::string>& expanded) {
    std::vector<HierarchyRow> out;
    AddScene(engine.scene(), "scene", false, expanded, out);
    AddScene(engine.survivors(), "survivors", true, expanded, out);
    return out;
}

std::vector<ComponentRows> ReadComponents(const engine::Object& object) {
    std::vector<ComponentRows> out;
    for (const auto& c : object.components()) {
        if (!c->alive()) continue;
        ComponentRows rows;
        rows.component = c.get();
        const engine::ComponentType* type = engine::TypeRegistry::Get().TypeOf(*c);
        // An unregistered component still gets its row, with an empty field list.
        rows.type = type ? type->name : "(unregistered)";
        if (type)
            for (const engine::FieldInfo* f : type->AllFields())
                if (f->view)
                    rows.fields.push_back({f->name, f->view(static_cast<engine::Component*>(c.get()))});
        out.push_back(std::move(rows));
    }
    return out;
}

// The cast in each case must match the type behind `view.data`, as nothing checks it; enums are
// read as int. Numbers print with "%g", six significant digits, so the text can be shorter than
// the stored value. Strings bypass the fixed buffer and may have any length.
std::string FormatField(const engine::FieldView& view) {
    char text[128];
    switch (view.kind) {
        case engine::FieldKind::kBool:
            return *static_cast<const bool*>(view.data) ? "true" : "false";
        case engine::FieldKind::kInt:
        case engine::FieldKind::kEnum:
            return std::to_string(*static_cast<const int*>(view.data));
        case engine::FieldKind::kFloat:
            std::snprintf(text, sizeof text, "%g", double(*static_cast<const float*>(view.data)));
            return text;
        case engine::FieldKind::kVec2: {
            const auto& v = *static_cast<const glm::vec2*>(view.data);
            std::snprintf(text, sizeof text, "(%g, %g)", double(v.x), double(v.y));
            return text;
        }
        case engine::FieldKind::kVec3: {
            const auto& v = *static_cast<const glm::vec3*>(view.data);
            std::snprintf(text, sizeof text, "(%g, %g, %g)", double(v.x), double(v.y), double(v.z));
            return text;
        }
        case engine::FieldKind::kVec4: {
            const auto& v = *static_cast<const glm::vec4*>(view.data);
            std::snprintf(text, sizeof text, "(%g, %g, %g, %g)", double(v.x), double(v.y), double(v.z),
                          double(v.w));
            return text;
        }
        case engine::FieldKind::kQuat: {
            // GLM answers the angles in radians, ordered about X, Y and Z; they are shown in
            // degrees.
            const glm::vec3 e = glm::degrees(glm::eulerAngles(*static_cast<const glm::quat*>(view.data)));
            std::snprintf(text, sizeof text, "euler (%g, %g, %g)", double(e.x), double(e.y), double(e.z));
            return text;
        }
        case engine::FieldKind::kString:
            return "\"" + *static_cast<const std::string*>(view.data) + "\"";
        case engine::FieldKind::kRef: {
            // Unlike the other kinds, `data` is the referenced object itself, not the address of a
            // field holding it, so null means an empty reference. It must have been stored as an
            // Identity pointer for the cast back from it to be valid.
            auto* target = static_cast<engine::Identity*>(view.data);
            if (!target) return "none";
            if (auto* o = dynamic_cast<engine::Object*>(target)) return o->name;
            if (auto* c = dynamic_cast<engine::Component*>(target)) {
                const engine::ComponentType* type = engine::TypeRegistry::Get().TypeOf(*c);
                return c->object().name + " (" + (type ? type->name : "component") + ")";
            }
            return "?";
        }
        case engine::FieldKind::kOther:
            break;
    }
    return "-";
}

// Writes at `next_`, which is the oldest sample's slot once the ring is full.
void TimingRing::Push(Sample sample) {
    samples_[next_] = sample;
    next_ = (next_ + 1) % kCapacity;
    count_ = std::min(count_ + 1, kCapacity);
}

const TimingRing::Sample& TimingRing::at(size_t i) const {
    // Adding kCapacity first keeps the unsigned subtraction from wrapping below zero. After 5
    // pushes this is (5 + 600 - 5) % 600 = 0; after 650, `next_` is 50 and the oldest sample sits
    // at 50. `i` must be below size(), which is not checked.
    const size_t oldest = (next_ + kCapacity - count_) % kCapacity;
    return samples_[(oldest + i) % kCapacity];
}

std::vector<float> TimingRing::Physics() const {
    std::vector<float> out(count_);
    for (size_t i = 0; i < count_; ++i) out[i] = at(i).physicsMs;
    return out;
}

std::vector<float> TimingRing::Updates() const {
    std::vector<float> out(count_);
    for (size_t i = 0; i < count_; ++i) out[i] = at(i).updateMs;
    return out;
}

std::vector<float> TimingRing::Renders() const {
    std::vector<float> out(count_);
    for (size_t i = 0; i < count_; ++i) out[i] = at(i).renderMs;
    return out;
}

// The largest sum within one frame, not the sum of each part's peak: frames (5, 1, 1) and (1, 1,
// 6) give 8, not 12. With no samples it is 0, so a caller must not divide by it unchecked.
float TimingRing::MaxTotal() const {
    float most = 0.0f;
    for (size_t i = 0; i < count_; ++i)
        most = std::max(most, at(i).physicsMs + at(i).updateMs + at(i).renderMs);
    return most;
}

// Roots are only owners here: several roots sharing a name are not counted as a pool.
std::vector<PoolRow> CountPools(engine::Engine& engine, int minMembers) {
    std::vector<PoolRow> out;
    // The cast gives both entries of the braced list one pointer type, which the loop needs to
    // deduce it.
    for (const engine::Scene* scene :
         {static_cast<const engine::Scene*>(&engine.scene()), &engine.survivors()})
        for (const auto& root : scene->roots()) CountUnder(*root, root->name, minMembers, out);
    return out;
}

}  // namespace frontend
