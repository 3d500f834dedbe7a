/*
 * Passes a joint's enabling and disabling on to the physics world as AddJoint and RemoveJoint, and
 * registers its settings by name.
 */
#include "engine/physics/joint.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace engine {

glm::vec3 Joint::worldAnchor() const {
    return transform().TransformPoint(anchor);
}

void Joint::OnEnable() {
    engine().physics().AddJoint(*this);
}
void Joint::OnDisable() {
    engine().physics().RemoveJoint(*this);
}

namespace {
// Only the settings are registered; rec_, the link to the physics side's record, is not.
const Registration<Joint> kJoint("Joint", [](auto& t) {
    t.Field("connectedBody", &Joint::connectedBody);
    t.Field("anchor", &Joint::anchor);
    t.Field("axis", &Joint::axis);
    t.Field("swingLimit", &Joint::swingLimit);
    t.Field("twistLimit", &Joint::twistLimit);
});
}  // namespace

}  // namespace engine
