#pragma once
// Plays the clips of an animated model: a state table picks the clip from integer parameters and
// triggers, keyframes turn the model's named child transforms, and clip events call operations
// by name on the model's components.
//
// The animator advances in its late frame call, after frame calls, routines and tweens, so the
// parameters set anywhere in a frame take effect in that same frame whatever the creation order.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/media/animation_clip.h"

namespace engine {

class Object;

class Animator : public Component {
  public:
    AnimationController controller;
    float speed = 1.0f;           // playback rate; negative or non-finite values play nothing
    bool applyRootMotion = true;  // the model's own track ("") moves the model; off: that track is ignored

    void SetInteger(const std::string& name, int value) { integers_[name] = value; }
    // The parameter's value; 0 when never set.
    int GetInteger(const std::string& name) const;
    void SetFloat(const std::string& name, float value) { floats_[name] = value; }
    float GetFloat(const std::string& name) const;
    void SetBool(const std::string& name, bool value) { bools_[name] = value; }
    bool GetBool(const std::string& name) const;
    // Sets the trigger; it stays set until a state it forces is entered, or until reset.
    void SetTrigger(const std::string& name) { triggers_.insert(name); }
    void ResetTrigger(const std::string& name) { triggers_.erase(name); }
    bool IsTriggerSet(const std::string& name) const { return triggers_.count(name) > 0; }

    // Puts every animated child back in its bind pose, clears the triggers and re-enters the
    // entry state at the next advance. Parameters keep their values.
    void Reset();

    // The state playing, or nullptr before the first advance.
    const AnimationState* currentState() const;
    // Seconds played in the current state, counted across loops (already scaled by speed).
    double stateTime() const { return play_.time; }

    // Takes the room its clips need, so that a model made ahead (hidden until it is sent) binds
    // and plays them without growing anything.
    void Wake() override;
    void LateFrame() override;
    // Advances by game seconds (scaled by speed): picks the state, poses the model, fires events.
    void Advance(float gameSeconds);

  private:
    struct BindPose {
        Ref<Object> target;
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    // Playing state; a copied animator starts afresh (its bindings name the original's children).
    struct Playback {
        Playback() = default;
        Playback(const Playback&) {}
        int state = -1;
        double time = 0.0;
        bool entered = false;            // the next advance includes time 0 for events
        std::vector<int> trackPose;      // per track of the clip: index into poses, -1 for none
        std::vector<BindPose> poses;     // every child animated so far, with its bind pose
        std::set<std::string> reported;  // faults already logged (missing children, unheard events)
        // The events due in one advance, in room kept between advances.
        std::vector<std::pair<double, size_t>> due;
    };

    void ChooseState();
    void Enter(int state);
    void ReserveRoom();
    void Pose(const AnimationClip& clip, double from, double to);
    void ApplyRootMotion(const AnimationTrack& track, const AnimationClip& clip, double from, double to);
    void FireEvents(const AnimationClip& clip, double from, double to, bool includeFrom);
    void CallOperation(const std::string& operation);
    void RestoreBindPose();
    void ReportOnce(const std::string& key, const std::string& message);

    std::map<std::string, int> integers_;
    std::map<std::string, float> floats_;
    std::map<std::string, bool> bools_;
    std::set<std::string> triggers_;
    Playback play_;
};

}  // namespace engine
