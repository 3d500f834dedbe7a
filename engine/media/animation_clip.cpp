/*
 * Describes the animation records to the loader, checks a loaded controller and samples tracks at
 * a given time. Loading fills the controller first and then validates it as a whole. The first
 * problem found comes back with a path that each outer level extends at the front, and Load turns
 * it into a reader failure. Sampling relies on the key order that validation establishes and does
 * not check it again.
 */
#include "engine/media/animation_clip.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace engine {
namespace {

const RecordRegistration<RotationKey> kRotationKey("RotationKey", [](auto& r) {
    r.Field("time", &RotationKey::time);
    r.Field("rotation", &RotationKey::rotation);
});
const RecordRegistration<PositionKey> kPositionKey("PositionKey", [](auto& r) {
    r.Field("time", &PositionKey::time);
    r.Field("position", &PositionKey::position);
});
const RecordRegistration<AnimationTrack> kTrack("AnimationTrack", [](auto& r) {
    r.Field("path", &AnimationTrack::path);
    r.Field("rotations", &AnimationTrack::rotations);
    r.Field("positions", &AnimationTrack::positions);
});
const RecordRegistration<AnimationEvent> kEvent("AnimationEvent", [](auto& r) {
    r.Field("operation", &AnimationEvent::operation);
    r.Field("time", &AnimationEvent::time);
    r.Field("normalizedTime", &AnimationEvent::normalizedTime);
});
const RecordRegistration<AnimationClip> kClip("AnimationClip", [](auto& r) {
    r.Field("name", &AnimationClip::name);
    r.Field("length", &AnimationClip::length);
    r.Field("loop", &AnimationClip::loop);
    r.Field("tracks", &AnimationClip::tracks);
    r.Field("events", &AnimationClip::events);
});
const RecordRegistration<AnimationState> kState("AnimationState", [](auto& r) {
    r.Field("name", &AnimationState::name);
    r.Field("clip", &AnimationState::clip);
    r.Field("parameter", &AnimationState::parameter);
    r.Field("value", &AnimationState::value);
    r.Field("trigger", &AnimationState::trigger);
});
const RecordRegistration<AnimationController> kController("AnimationController", [](auto& r) {
    r.Field("clips", &AnimationController::clips);
    r.Field("states", &AnimationController::states);
});

// Index of the last key at or before t (keys sorted by time), and the blend towards the next.
template <class Key>
std::pair<size_t, float> Locate(const std::vector<Key>& keys, float t) {
    // This finds the first key later than t, so the key before it is the one at or before t. With
    // keys at 0, 1 and 3 and t = 2, next is index 2, i is 1 and the blend is (2 - 1) / (3 - 1) =
    // 0.5.
    auto next =
        std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
    // Before the first key that key's value holds, just as the last key's value holds after the
    // end. Callers rule out an empty list first, since index 0 would not exist there.
    if (next == keys.begin()) return {0, 0.0f};
    const size_t i = static_cast<size_t>(next - keys.begin()) - 1;
    if (i + 1 >= keys.size()) return {i, 0.0f};
    const float span = keys[i + 1].time - keys[i].time;
    return {i, span > 0.0f ? (t - keys[i].time) / span : 0.0f};
}

template <class Key>
std::optional<AnimationProblem> CheckKeys(const std::vector<Key>& keys, float length, const char* field) {
    float previous = 0.0f;
    for (size_t k = 0; k < keys.size(); ++k) {
        const float t = keys[k].time;
        // NaN compares false with both bounds, so it needs the explicit finite test.
        if (!std::isfinite(t) || t < 0.0f || t > length)
            return AnimationProblem{{field, std::to_string(k), "time"},
                                    "a key's time must lie within the clip"};
        // Equal times pass. Locate then settles on the last of them, so the value jumps at that
        // moment.
        if (t < previous)
            return AnimationProblem{{field, std::to_string(k), "time"}, "keys must be in order of time"};
        previous = t;
    }
    return std::nullopt;
}

// A negative value, such as the default -1, means not given; NaN also counts as not given.
bool Given(float v) {
    return v >= 0.0f;
}

std::optional<AnimationProblem> CheckClip(const AnimationClip& clip) {
    if (clip.name.empty()) return AnimationProblem{{"name"}, "a clip needs a name"};
    if (!std::isfinite(clip.length) || clip.length <= 0.0f)
        return AnimationProblem{{"length"}, "a clip's length must be a positive number of seconds"};
    for (size_t t = 0; t < clip.tracks.size(); ++t) {
        const AnimationTrack& track = clip.tracks[t];
        auto problem = CheckKeys(track.rotations, clip.length, "rotations");
        if (!problem) problem = CheckKeys(track.positions, clip.length, "positions");
        if (problem) {
            // CheckKeys knows only its own list, so the track is put in front: "rotations", "2",
            // "time" becomes "tracks", "0", "rotations", "2", "time".
            problem->path.insert(problem->path.begin(), {"tracks", std::to_string(t)});
            return problem;
        }
    }
    for (size_t e = 0; e < clip.events.size(); ++e) {
        const AnimationEvent& ev = clip.events[e];
        const std::vector<std::string> at{"events", std::to_string(e)};
        if (ev.operation.empty()) return AnimationProblem{at, "an event needs the operation it calls"};
        // Equal answers mean both or neither was given, so -1 with -1 fails, and so does 0.5 with
        // 0.5.
        if (Given(ev.time) == Given(ev.normalizedTime))
            return AnimationProblem{at, "an event needs exactly one of time or normalizedTime (>= 0)"};
        // Both fields must be finite, so a NaN that counted as not given above is still refused
        // here.
        if (!std::isfinite(ev.time) || !std::isfinite(ev.normalizedTime) || ev.time > clip.length ||
            ev.normalizedTime > 1.0f)
            return AnimationProblem{at, "an event's point must lie within the clip"};
    }
    return std::nullopt;
}

}  // namespace

double AnimationEvent::SecondsIn(float length) const {
    // A normalizedTime of 0.25 in a clip of 2 seconds gives 0.5 seconds.
    return Given(normalizedTime) ? static_cast<double>(normalizedTime) * length : static_cast<double>(time);
}

const AnimationClip* AnimationController::FindClip(const std::string& name) const {
    for (const AnimationClip& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

std::optional<glm::quat> SampleRotation(const AnimationTrack& track, float time) {
    if (track.rotations.empty()) return std::nullopt;
    auto [i, blend] = Locate(track.rotations, time);
    // A zero blend also stands for a lone or last key, where reading i + 1 would run past the end.
    if (blend <= 0.0f) return track.rotations[i].rotation;
    return glm::slerp(track.rotations[i].rotation, track.rotations[i + 1].rotation, blend);
}

std::optional<glm::vec3> SamplePosition(const AnimationTrack& track, float time) {
    if (track.positions.empty()) return std::nullopt;
    auto [i, blend] = Locate(track.positions, time);
    if (blend <= 0.0f) return track.positions[i].position;
    return glm::mix(track.positions[i].position, track.positions[i + 1].position, blend);
}

std::optional<AnimationProblem> ValidateController(const AnimationController& controller) {
    std::set<std::string> names;
    for (size_t c = 0; c < controller.clips.size(); ++c) {
        auto problem = CheckClip(controller.clips[c]);
        // FindClip returns the first match, so a second clip of the same name could never be
        // found.
        if (!problem && !names.insert(controller.clips[c].name).second)
            problem = AnimationProblem{{"name"}, "two clips are named '" + controller.clips[c].name + "'"};
        if (problem) {
            problem->path.insert(problem->path.begin(), {"clips", std::to_string(c)});
            return problem;
        }
    }
    std::set<std::pair<std::string, int>> rows;
    for (size_t s = 0; s < controller.states.size(); ++s) {
        const AnimationState& state = controller.states[s];
        const std::vector<std::string> at{"states", std::to_string(s)};
        if (!controller.FindClip(state.clip))
            return AnimationProblem{at, "the state names no clip of this controller ('" + state.clip + "')"};
        // The animator takes the first row whose parameter matches, so a repeated pair would never
        // be chosen that way. Rows without a parameter are exempt.
        if (!state.parameter.empty() && !rows.insert({state.parameter, state.value}).second)
            return AnimationProblem{
                at, "two states are chosen by " + state.parameter + " = " + std::to_string(state.value)};
    }
    return std::nullopt;
}

void FieldTraits<AnimationController, void>::Load(const nlohmann::json& j, AnimationController& v,
                                                  FieldReader& r) {
    // States refer to clips, so the checks have to wait until the whole record is loaded.
    detail::LoadRecord(*detail::RecordOf(typeid(AnimationController), r), &v, j, r);
    if (auto problem = ValidateController(v)) {
        // The segments go onto the reader before Fail, outermost first, so that the failure
        // carries the path to the bad value.
        for (const std::string& segment : problem->path) r.Push(segment);
        r.Fail(problem->what);
    }
}

}  // namespace engine
