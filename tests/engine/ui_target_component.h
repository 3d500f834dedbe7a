#pragma once
// A component whose registered operations record what scene events and buttons call on it.
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace testing_support {

class UiTarget : public engine::Component {
  public:
    std::vector<std::string> calls;

    void Ping() { calls.push_back("ping"); }
    void Count(int n) { calls.push_back("count " + std::to_string(n)); }
    void Scale(float f) { calls.push_back("scale " + std::to_string(f)); }
    void Flag(bool b) { calls.push_back(b ? "flag on" : "flag off"); }
    void Say(const std::string& s) { calls.push_back("say " + s); }
    void Pick(engine::Object* o) { calls.push_back("pick " + (o ? o->name : std::string("none"))); }
    void Fail() { throw std::runtime_error("broken on purpose"); }
};

}  // namespace testing_support
