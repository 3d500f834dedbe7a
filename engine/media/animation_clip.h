#pragma once
// Authored animation data: clips of keyframes that turn (and may move) named child transforms of
// a model, events at set points of a clip, and the state table that picks a clip from parameters.
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/type_registry.h"

namespace engine {

// A rotation at a time of the clip, in seconds; authored as Euler degrees.
struct RotationKey {
    float time = 0.0f;
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// A local position at a time of the clip, in seconds.
struct PositionKey {
    float time = 0.0f;
    glm::vec3 position{0.0f};
};

// Keys for one transform, found by its path under the model ("" is the model itself).
struct AnimationTrack {
    std::string path;
    std::vector<RotationKey> rotations;  // none: the rotation is left alone
    std::vector<PositionKey> positions;  // none: the position is left alone
};

// Calls `operation` on the model's components once per cycle, at `time` seconds or at
// `normalizedTime` (0..1 of the clip's length); exactly one of the two is given.
struct AnimationEvent {
    std::string operation;
    float time = -1.0f;
    float normalizedTime = -1.0f;
    // The event's point in seconds within a clip of the given length.
    double SecondsIn(float length) const;
};

struct AnimationClip {
    std::string name;
    float length = 1.0f;  // seconds, > 0
    bool loop = true;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;
};

// One row of the state table: the clip plays while integer `parameter` equals `value`; when
// `trigger` is set the state is entered afresh. A row with neither is only an entry state.
struct AnimationState {
    std::string name;
    std::string clip;
    std::string parameter;
    int value = 0;
    std::string trigger;
};

// Clips and the state table of one animated model. The first state is the entry state.
struct AnimationController {
    std::vector<AnimationClip> clips;
    std::vector<AnimationState> states;
    // The clip of that name, or nullptr.
    const AnimationClip* FindClip(const std::string& name) const;
};

// Interpolated rotation (slerp) or position (linear) of a track at a time; empty without keys.
std::optional<glm::quat> SampleRotation(const AnimationTrack& track, float time);
std::optional<glm::vec3> SamplePosition(const AnimationTrack& track, float time);

// The first fault of a controller: where (JSON path segments) and what.
struct AnimationProblem {
    std::vector<std::string> path;
    std::string what;
};
// Checks lengths, key order, event points and that every state names a known clip.
std::optional<AnimationProblem> ValidateController(const AnimationController& controller);

// Controllers are checked as they load, so a bad clip fails the content file with its path.
template <>
struct FieldTraits<AnimationController, void> {
    static constexpr bool kHasReferences = false;
    static void Load(const nlohmann::json& j, AnimationController& v, FieldReader& r);
};

}  // namespace engine
