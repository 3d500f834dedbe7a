#include "game/weapons/arrow_info.h"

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

void ArrowInfo::MyUpdate() {
    if (Allow) TurnAlongVelocity();
}

}  // namespace game
