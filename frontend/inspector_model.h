#pragma once
// What the inspector overlay shows, built without a window: the hierarchy as rows, a component's
// fields through the type registry, the frame-time history and the pools' occupancy.
#include <array>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/type_registry.h"

namespace engine {
class Engine;
class Object;
class Component;
struct DebugContact;
struct DebugQuery;
}  // namespace engine

namespace frontend {

struct HierarchyRow {
    engine::Object* object = nullptr;
    std::string path;  // "scene:Root/Child" or "survivors:Root/Child", unique per object
    int depth = 0;
    bool survivor = false;
    bool hasChildren = false;
    bool expanded = false;
};

// The loaded scene's objects, then the survivors', depth first; children of an object are listed
// only when its path is in `expanded`.
std::vector<HierarchyRow> BuildHierarchyRows(engine::Engine& engine, const std::set<std::string>& expanded);

struct FieldRow {
    std::string name;  // as the content files name it
    engine::FieldView view;
};
struct ComponentRows {
    engine::Component* component = nullptr;
    std::string type;  // registered name, or "(unregistered)"
    std::vector<FieldRow> fields;
};

// Each component of the object with its registered fields (base fields first).
std::vector<ComponentRows> ReadComponents(const engine::Object& object);

// The value as one line of text, for kinds the overlay shows but cannot edit.
std::string FormatField(const engine::FieldView& view);

// Frame-time samples of the last seconds, oldest first when read.
class TimingRing {
  public:
    static constexpr size_t kCapacity = 600;  // 10 s at 60 frames a second
    struct Sample {
        float physicsMs = 0.0f;  // the engine's fixed physics steps with their calls
        float updateMs = 0.0f;   // the rest of the engine's frame
        float renderMs = 0.0f;   // collecting and drawing the frame
    };
    void Push(Sample sample);
    size_t size() const { return count_; }
    const Sample& at(size_t i) const;  // 0 is the oldest kept
    // Oldest first, into a contiguous list for a graph.
    std::vector<float> Physics() const;
    std::vector<float> Updates() const;
    std::vector<float> Renders() const;
    float MaxTotal() const;

  private:
    std::array<Sample, kCapacity> samples_{};
    size_t next_ = 0;
    size_t count_ = 0;
};

struct PoolRow {
    std::string owner;   // path of the object the pool lives under
    std::string member;  // the members' name
    int active = 0;
    int total = 0;
};

// Pools as the engine shows them: objects with at least `minMembers` children of one name (the
// copies a pool makes of its template). Counts the active ones.
std::vector<PoolRow> CountPools(engine::Engine& engine, int minMembers = 3);

// One edge of a collider's wireframe in overlay pixels (top-left origin).
struct ScreenSegment {
    glm::vec2 a{0.0f}, b{0.0f};
    bool trigger = false;
};

// The wireframes of the enabled colliders on active objects: boxes as boxes, spheres and capsules
// as rings about their axes, hulls as their bounds. Edges reaching behind the camera are left out.
std::vector<ScreenSegment> ColliderWireframes(engine::Engine& engine, const glm::mat4& viewProjection,
                                              glm::vec2 size);

// One line of the physics debug view in overlay pixels (top-left origin).
struct DebugLine {
    enum class Kind {
        Contact,         // a cross at a touching point of two solids
        TriggerContact,  // the same where a trigger or a mover's capsule overlaps
        Normal,          // from a touching point along its push
        RayHit,          // a ray or capsule sweep up to what it hit
        RayMiss,         // one that hit nothing, at its full length
        HitMark,         // a cross where a ray or sweep hit
        Overlap,         // a sphere test's rings, or a capsule's push out of what it overlaps
    };
    glm::vec2 a{0.0f}, b{0.0f};
    Kind kind = Kind::Contact;
    bool hit = false;  // overlaps: it found something
};

// Each touching point as a cross `crossPixels` wide with its normal drawn `normalLength` world
// units long. Points behind the camera are left out; a normal reaching behind it is cut there.
std::vector<DebugLine> ContactMarks(const std::vector<engine::DebugContact>& contacts,
                                    const glm::mat4& viewProjection, glm::vec2 size, float crossPixels = 7.0f,
                                    float normalLength = 0.35f);

// Rays and capsule sweeps as lines, cut where they pass behind the camera: a hit ends at its hit
// with a cross, a miss runs its full length. Sphere tests as rings; a capsule overlap only when it
// pushes, as the push.
std::vector<DebugLine> QueryLines(const std::vector<engine::DebugQuery>& queries,
                                  const glm::mat4& viewProjection, glm::vec2 size, float crossPixels = 9.0f);

}  // namespace frontend
