#include "game/weapons/arrow_info.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/media/audio_source.h"
#include "engine/media/renderer.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/rigid_body.h"
#include "game/environment/damage_handler.h"
#include "game/flow/update_manager.h"
#include "game/weapons/hit_burst.h"

namespace game {
namespace {
const engine::Registration<ArrowInfo, WeaponInfo> kRegistration("ArrowInfo", [](auto& t) {
    t.Field("Allow", &ArrowInfo::Allow);
    t.Field("ArrowFlyAS", &ArrowInfo::ArrowFlyAS);
    t.Operation("MakeMeDead", &ArrowInfo::MakeMeDead);
});

// The colour of a struck enemy's burst; other surfaces lend theirs.
const glm::vec3 kEnemyTint(0.55f, 0.06f, 0.05f);

// Structures sound an arrow's hit themselves (enemies too); the burst adds one only elsewhere.
bool SoundsItsOwnHit(const engine::Collider& hit) {
    if (hit.object().GetComponent<DamageHandler>()) return true;
    const engine::RigidBody* body = hit.attachedBody();
    return body && body->object().GetComponent<DamageHandler>();
}
}  // namespace

void ArrowInfo::ResetMe() {
    struck_ = false;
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

void ArrowInfo::CollisionEnter(const engine::Collision& collision) {
    if (struck_ || !collision.collider) return;
    if (collision.contacts.empty()) {
        Strike(transform().position(), -transform().forward(), *collision.collider);
        return;
    }
    const engine::ContactPoint& contact = collision.contacts.front();
    Strike(contact.point, contact.normal, *collision.collider);
}

void ArrowInfo::TriggerEnter(engine::Collider& other) {
    if (struck_ || !OnEnemyLayer(other.object())) return;
    // A live enemy, or one this arrow has just killed (the enemy's call came first and stopped
    // the arrow); an arrow flying on through a dead one shows nothing.
    const bool stopped = !Allow;
    if (!other.object().CompareTag("Enemy") && !stopped) return;
    // A stopped arrow has been moved to the enemy already; the middle of what it hit is nearer.
    Strike(stopped ? other.transform().position() : transform().position(), -transform().forward(), other);
}

bool ArrowInfo::OnEnemyLayer(const engine::Object& o) const {
    const int enemy = engine().layers().NameToLayer("Enemy");
    return enemy >= 0 && o.layer == enemy;
}

void ArrowInfo::Strike(const glm::vec3& at, const glm::vec3& normal, const engine::Collider& hit) {
    struck_ = true;
    HitBursts* bursts = HitBursts::instance;
    if (!bursts) return;
    const engine::Object& surface = hit.object();
    const bool enemy = OnEnemyLayer(surface);
    std::optional<glm::vec3> tint;
    if (enemy)
        tint = kEnemyTint;
    else if (const auto* renderer = surface.GetComponent<engine::MeshRenderer>())
        tint = DustOf(glm::vec3(renderer->DrawMaterial().color));
    bursts->Spawn(at, normal, tint, !enemy && !SoundsItsOwnHit(hit));
}

}  // namespace game
