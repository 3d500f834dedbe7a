/*
 * Sets up small physics scenes and advances them by hand. Box makes an object with a collider,
 * Body gives it a rigid body, and Steps moves the physics world on by fixed 0.02 s steps without
 * going through RunFrame. A CallLog added to an object then holds its callbacks in the order they
 * came.
 */
#pragma once
// Shared pieces of the physics tests: a component that records every physics call it gets,
// and builders for boxes and bodies.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace physics_test {

using namespace engine;

struct CallLog : Component {
    std::vector<std::string> calls;  // "enter other", "stay other", "exit other", "hit other"
    std::vector<Collision> hits;
    void TriggerEnter(Collider& c) override { calls.push_back("enter " + c.object().name); }
    void TriggerStay(Collider& c) override { calls.push_back("stay " + c.object().name); }
    void TriggerExit(Collider& c) override { calls.push_back("exit " + c.object().name); }
    void CollisionEnter(const Collision& c) override {
        calls.push_back("hit " + c.collider->object().name);
        // Pushed together with the text, so the i-th "hit" entry in calls matches hits[i].
        hits.push_back(c);
    }
    // Matches only at the start of an entry: "enter" counts every enter, while "enter crate" would
    // also count an object named "crate2".
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }
};

inline void Steps(Engine& e, int n) {
    for (int i = 0; i < n; ++i) e.physics().Step(0.02f);
}

// The size is the full width on each axis, not half of it.
inline Object& Box(Engine& e, const std::string& name, glm::vec3 at, glm::vec3 size, bool trigger = false) {
    Object& o = e.CreateObject(name);
    o.transform().SetPosition(at);
    auto& box = o.AddComponent<BoxCollider>();
    box.size = size;
    box.isTrigger = trigger;
    return o;
}

inline RigidBody& Body(Object& o, bool kinematic, float mass = 1.0f) {
    auto& rb = o.AddComponent<RigidBody>();
    rb.isKinematic = kinematic;
    rb.mass = mass;
    return rb;
}

}  // namespace physics_test
