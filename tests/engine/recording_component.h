#pragma once
// A component that logs every call it gets, for pinning the frame order.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"

namespace testing_support {

inline std::vector<std::string>& CallLog() {
    static std::vector<std::string> log;
    return log;
}

class Recorder : public engine::Component {
  public:
    std::string label = "r";
    bool throwInFrame = false;

    void Wake() override { Log("wake"); }
    void OnEnable() override { Log("enable"); }
    void FirstFrame() override { Log("first"); }
    void Frame() override {
        Log("frame");
        if (throwInFrame) throw std::runtime_error("boom");
    }
    void LateFrame() override { Log("late"); }
    void OnDisable() override { Log("disable"); }
    void OnDestroy() override { Log("destroy"); }
    void TriggerEnter(engine::Collider& c) override { Log("trigger enter " + c.object().name); }
    void TriggerStay(engine::Collider& c) override { Log("trigger stay " + c.object().name); }
    void TriggerExit(engine::Collider& c) override { Log("trigger exit " + c.object().name); }
    void CollisionEnter(const engine::Collision& c) override {
        Log("collision " + (c.collider ? c.collider->object().name : std::string("?")));
    }

    void Log(const std::string& call) { CallLog().push_back(label + ":" + call); }
};

}  // namespace testing_support
