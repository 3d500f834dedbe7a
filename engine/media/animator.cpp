#include "engine/media/animator.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace engine {
namespace {

const Registration<Animator> kAnimator("Animator", [](auto& t) {
    t.Field("controller", &Animator::controller);
    t.Field("speed", &Animator::speed);
    t.Field("applyRootMotion", &Animator::applyRootMotion);
});

// A frame that spans more cycles than this (a tiny clip at a huge speed) drops the oldest ones,
// so one frame can never call an unbounded number of events.
constexpr double kMaxCyclesPerAdvance = 8.0;

// Time within the clip for an unwrapped playing time.
float LocalTime(const AnimationClip& clip, double time) {
    if (!clip.loop) return static_cast<float>(std::min(time, static_cast<double>(clip.length)));
    return static_cast<float>(std::fmod(time, static_cast<double>(clip.length)));
}

}  // namespace

int Animator::GetInteger(const std::string& name) const {
    auto it = integers_.find(name);
    return it == integers_.end() ? 0 : it->second;
}

float Animator::GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

bool Animator::GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

const AnimationState* Animator::currentState() const {
    if (play_.state < 0 || play_.state >= static_cast<int>(controller.states.size())) return nullptr;
    return &controller.states[static_cast<size_t>(play_.state)];
}

void Animator::Reset() {
    RestoreBindPose();
    triggers_.clear();
    play_.state = -1;
    play_.time = 0.0;
    play_.entered = false;
    play_.trackPose.clear();
}

void Animator::Wake() {
    ReserveRoom();
}

void Animator::LateFrame() {
    Advance(engine().time().delta);
}

void Animator::Advance(float gameSeconds) {
    ChooseState();
    const AnimationState* state = currentState();
    const AnimationClip* clip = state ? controller.FindClip(state->clip) : nullptr;
    if (!clip || !(clip->length > 0.0f) || !std::isfinite(clip->length)) return;

    const double step = std::isfinite(speed) && speed > 0.0f && gameSeconds > 0.0f
                            ? static_cast<double>(gameSeconds) * static_cast<double>(speed)
                            : 0.0;
    double from = play_.time;
    double to = from + step;
    if (!clip->loop) to = std::min(to, static_cast<double>(clip->length));
    const double oldest = to - kMaxCyclesPerAdvance * clip->length;
    const bool dropped = from < oldest;
    if (dropped) from = oldest;
    const bool includeFrom = play_.entered && !dropped;
    play_.time = to;
    play_.entered = false;

    Pose(*clip, from, to);
    FireEvents(*clip, from, to, includeFrom);
}

// Triggers first (each forces its state afresh and is used up), then the integer rows.
void Animator::ChooseState() {
    const auto& states = controller.states;
    for (size_t s = 0; s < states.size(); ++s) {
        if (!states[s].trigger.empty() && triggers_.erase(states[s].trigger)) Enter(static_cast<int>(s));
    }
    for (size_t s = 0; s < states.size(); ++s) {
        const AnimationState& row = states[s];
        if (!row.parameter.empty() && GetInteger(row.parameter) == row.value) {
            if (play_.state != static_cast<int>(s)) Enter(static_cast<int>(s));
            return;
        }
    }
    if (play_.state < 0 && !states.empty()) Enter(0);
}

// Binds the clip's tracks to the model's children; children the new clip leaves alone go back
// to their bind pose, so no pose of the previous clip lingers.
void Animator::Enter(int state) {
    RestoreBindPose();
    play_.state = state;
    play_.time = 0.0;
    play_.entered = true;
    play_.trackPose.clear();
    ReserveRoom();  // for a controller given after the wake
    const AnimationClip* clip = controller.FindClip(controller.states[static_cast<size_t>(state)].clip);
    if (!clip) {
        ReportOnce("clip:" + controller.states[static_cast<size_t>(state)].clip,
                   "names no clip '" + controller.states[static_cast<size_t>(state)].clip + "'");
        return;
    }
    for (const AnimationTrack& track : clip->tracks) {
        int index = -1;
        if (!track.path.empty()) {
            Object* target = object().FindChild(track.path);
            if (!target) {
                ReportOnce("path:" + track.path,
                           "has no child '" + track.path + "' for clip '" + clip->name + "'");
            } else {
                auto known = std::find_if(play_.poses.begin(), play_.poses.end(),
                                          [target](const BindPose& p) { return p.target.Get() == target; });
                if (known == play_.poses.end()) {
                    const Transform& t = target->transform();
                    play_.poses.push_back({Ref<Object>(target), t.localPosition, t.localRotation});
                    known = play_.poses.end() - 1;
                }
                index = static_cast<int>(known - play_.poses.begin());
            }
        }
        play_.trackPose.push_back(index);
    }
}

// Room for every clip, taken once (at the wake, or at the first entry for a controller given
// later) so that clips bind and fire without growing: the most tracks and events of one clip (an
// event fires once in an advance shorter than its clip), and every child named by some track
// (each counted once).
void Animator::ReserveRoom() {
    if (play_.trackPose.capacity() > 0 || play_.poses.capacity() > 0) return;  // taken already
    size_t mostTracks = 0;
    size_t mostEvents = 0;
    size_t children = 0;
    const auto& clips = controller.clips;
    for (size_t c = 0; c < clips.size(); ++c) {
        const auto& tracks = clips[c].tracks;
        mostTracks = std::max(mostTracks, tracks.size());
        mostEvents = std::max(mostEvents, clips[c].events.size());
        for (size_t t = 0; t < tracks.size(); ++t) {
            const std::string& path = tracks[t].path;
            if (path.empty()) continue;
            bool seen = std::any_of(tracks.begin(), tracks.begin() + static_cast<std::ptrdiff_t>(t),
                                    [&](const AnimationTrack& k) { return k.path == path; });
            for (size_t e = 0; e < c && !seen; ++e)
                seen = std::any_of(clips[e].tracks.begin(), clips[e].tracks.end(),
                                   [&](const AnimationTrack& k) { return k.path == path; });
            if (!seen) ++children;
        }
    }
    play_.trackPose.reserve(mostTracks);
    play_.poses.reserve(children);
    play_.due.reserve(mostEvents);
}

void Animator::Pose(const AnimationClip& clip, double from, double to) {
    const float local = LocalTime(clip, to);
    for (size_t i = 0; i < clip.tracks.size() && i < play_.trackPose.size(); ++i) {
        const AnimationTrack& track = clip.tracks[i];
        if (track.path.empty()) {
            if (applyRootMotion) ApplyRootMotion(track, clip, from, to);
            continue;
        }
        if (play_.trackPose[i] < 0) continue;
        Object* target = play_.poses[static_cast<size_t>(play_.trackPose[i])].target.Get();
        if (!target) continue;
        if (auto r = SampleRotation(track, local)) target->transform().localRotation = *r;
        if (auto p = SamplePosition(track, local)) target->transform().localPosition = *p;
    }
}

// The model moves by how far its own track moved between the two times, along its own facing.
void Animator::ApplyRootMotion(const AnimationTrack& track, const AnimationClip& clip, double from,
                               double to) {
    const double length = clip.length;
    const auto cycle = [&](double t) { return clip.loop ? std::floor(t / length) : 0.0; };
    const float a = LocalTime(clip, from);
    const float b = LocalTime(clip, to);
    const int wraps = static_cast<int>(cycle(to) - cycle(from));
    glm::vec3 moved(0.0f);
    glm::quat turned(1.0f, 0.0f, 0.0f, 0.0f);
    const glm::vec3 p0 = SamplePosition(track, 0.0f).value_or(glm::vec3(0.0f));
    const glm::vec3 pEnd = SamplePosition(track, clip.length).value_or(glm::vec3(0.0f));
    const glm::quat q0 = SampleRotation(track, 0.0f).value_or(turned);
    const glm::quat qEnd = SampleRotation(track, clip.length).value_or(turned);
    const glm::vec3 pa = SamplePosition(track, a).value_or(glm::vec3(0.0f));
    const glm::vec3 pb = SamplePosition(track, b).value_or(glm::vec3(0.0f));
    const glm::quat qa = SampleRotation(track, a).value_or(turned);
    const glm::quat qb = SampleRotation(track, b).value_or(turned);
    if (wraps == 0) {
        moved = pb - pa;
        turned = qb * glm::inverse(qa);
    } else {
        moved = (pEnd - pa) + static_cast<float>(wraps - 1) * (pEnd - p0) + (pb - p0);
        turned = qEnd * glm::inverse(qa);
        for (int w = 1; w < wraps; ++w) turned = qEnd * glm::inverse(q0) * turned;
        turned = qb * glm::inverse(q0) * turned;
    }
    Transform& t = transform();
    t.localPosition += t.localRotation * moved;
    t.localRotation = glm::normalize(t.localRotation * turned);
}

// Each event fires at its point of every cycle in (from, to], or [from, to] just after entering.
void Animator::FireEvents(const AnimationClip& clip, double from, double to, bool includeFrom) {
    if (clip.events.empty() || (to <= from && !includeFrom)) return;
    const double length = clip.length;
    // Taken out of the kept room while the events run, so an event that advances this animator
    // again works on a list of its own.
    std::vector<std::pair<double, size_t>> due = std::move(play_.due);
    due.clear();
    for (size_t e = 0; e < clip.events.size(); ++e) {
        const double point = clip.events[e].SecondsIn(clip.length);
        double k = clip.loop ? std::max(0.0, std::floor((from - point) / length)) : 0.0;
        for (;; k += 1.0) {
            const double at = point + k * length;
            if (at > to) break;
            if (at > from || (includeFrom && at >= from)) due.push_back({at, e});
            if (!clip.loop) break;
        }
    }
    std::sort(due.begin(), due.end());
    for (const auto& [at, e] : due) {
        CallOperation(clip.events[e].operation);
        // An event may disable or destroy the model; later events of the frame then do nothing.
        if (!isActiveAndEnabled()) break;
    }
    play_.due = std::move(due);
}

// Calls the operation on every component of the model that has it, each call guarded.
void Animator::CallOperation(const std::string& operation) {
    // Components only leave the list at the end of the frame, so those present now keep their
    // places while an operation runs; those it adds hear the next event.
    const auto& components = object().components();
    const size_t count = components.size();
    bool heard = false;
    for (size_t i = 0; i < count; ++i) {
        Component* c = components[i].get();
        const ComponentType* type = c->alive() ? TypeRegistry::Get().TypeOf(*c) : nullptr;
        if (!type || !type->FindOperation(operation)) continue;
        heard = true;
        engine().SafeCall(*c, "animation event", [&] { InvokeOperation(*c, operation); });
    }
    if (!heard) ReportOnce("event:" + operation, "raised event '" + operation + "' but no component has it");
}

void Animator::RestoreBindPose() {
    for (const BindPose& pose : play_.poses) {
        if (Object* target = pose.target.Get()) {
            target->transform().localPosition = pose.position;
            target->transform().localRotation = pose.rotation;
        }
    }
}

void Animator::ReportOnce(const std::string& key, const std::string& message) {
    if (play_.reported.insert(key).second) spdlog::warn("Animator on '{}' {}", object().Path(), message);
}

}  // namespace engine
