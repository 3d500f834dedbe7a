#include "game/weapons/arrow_info.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/media/audio_source.h"
#include "engine/media/renderer.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/flow/update_manager.h"

namespace game {
namespace {
const engine::Registration<ArrowInfo, WeaponInfo> kRegistration("ArrowInfo", [](auto& t) {
    t.Field("Allow", &ArrowInfo::Allow);
    t.Field("ArrowFlyAS", &ArrowInfo::ArrowFlyAS);
    t.Operation("MakeMeDead", &ArrowInfo::MakeMeDead);
});
}  // namespace

void ArrowInfo::ResetMe() {
    if (auto* mesh = Mesh_.Get()) mesh->SetEnabled(true);
    ResetWeapon();
}

void ArrowInfo::MakeMeDead() {
    if (auto* body = rig.Get()) {
        body->SetVelocity(glm::vec3(0.0f));
        body->isKinematic = true;
        body->useGravity = false;
    }
    Allow = false;
    if (auto* mesh = Mesh_.Get()) mesh->SetEnabled(false);
    if (auto* collider = col_.Get()) collider->SetEnabled(false);
    if (auto* fly = ArrowFlyAS.Get()) fly->Stop();
    if (UpdateManager* updates = UpdateManager::instance()) updates->RegisterArrowSlicedUpdate(this);
}

namespace {
constexpr float kMinTurnSpeed = 1.0f;
}  // namespace

void ArrowInfo::MyUpdate() {
    if (!Allow) return;
    engine::RigidBody* body = rig.Get();
    if (!body) return;
    const glm::vec3 v = body->velocity();
    const float speed = glm::length(v);
    // A still or resting arrow keeps its heading: turning it to the jitter of a ground contact
    // would spin its tip through the ground.
    if (!(speed > kMinTurnSpeed)) return;
    const glm::vec3 dir = v / speed;
    // Straight up or down world up is no help; forward is the up then, as in Transform::LookAt.
    const glm::vec3 up =
        std::abs(dir.y) > 0.9999f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    transform().SetRotation(glm::quatLookAtLH(dir, up));
}

}  // namespace game
