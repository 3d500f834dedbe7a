#include "game/weapons/weapon_info.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/media/audio_source.h"
#include "engine/media/renderer.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/flow/game_manager.h"
#include "game/weapons/swtich_weapon_manager.h"

namespace game {
namespace {
const engine::Registration<WeaponInfo> kRegistration("WeaponInfo", [](auto& t) {
    t.Field("Mesh_", &WeaponInfo::Mesh_);
    t.Field("rig", &WeaponInfo::rig);
    t.Field("col_", &WeaponInfo::col_);
    t.Field("AS", &WeaponInfo::AS);
});

// The switch manager runs every deferred activation, so requests outlive the weapon's own
// deactivation.
SwtichWeaponManager* SwitchManagerOfGame() {
    GameManager* gm = GameManager::instance;
    if (!gm) return nullptr;
    return gm->SWM.Get();
}
constexpr float kMinTurnSpeed = 1.0f;
}  // namespace

void WeaponInfo::ResetWeapon() {
    if (auto* mesh = Mesh_.Get()) mesh->SetEnabled(true);
    if (auto* body = rig.Get()) {
        body->useGravity = false;
        body->isKinematic = true;
    }
    if (auto* collider = col_.Get()) collider->SetEnabled(true);
    if (auto* swm = SwitchManagerOfGame()) swm->StopEnableDisableMesh_Cor(*this);
}

void WeaponInfo::EnableDisableMesh(bool value, float time) {
    if (auto* swm = SwitchManagerOfGame()) swm->EnableDisableMesh(*this, value, time);
}

void WeaponInfo::TurnAlongVelocity() {
    engine::RigidBody* body = rig.Get();
    if (!body) return;
    const glm::vec3 v = body->velocity();
    const float speed = glm::length(v);
    // Turning a resting body to the jitter of a ground contact would spin an arrow's tip through
    // the ground.
    if (!(speed > kMinTurnSpeed)) return;
    const glm::vec3 dir = v / speed;
    // Straight up or down world up is no help; forward is the up then, as in Transform::LookAt.
    const glm::vec3 up =
        std::abs(dir.y) > 0.9999f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    transform().SetRotation(glm::quatLookAtLH(dir, up));
}

}  // namespace game
