#pragma once
// One pooled arrow: flies as a physics body and is turned along its velocity by the batched
// update manager while `Allow` is set. Its first strike of a flight (ground, scenery, a live enemy)
// shows a small burst there; it changes nothing of what the strike does.
#include <glm/glm.hpp>

#include "engine/core/identity.h"
#include "game/weapons/weapon_info.h"

namespace engine {
class AudioSource;
class Collider;
class Object;
struct Collision;
}  // namespace engine

namespace game {

class ArrowInfo : public WeaponInfo {
  public:
    // In flight: each batched update turns the arrow along its velocity.
    bool Allow = false;
    engine::Ref<engine::AudioSource> ArrowFlyAS;

    // Ready for a launch (renderer on, then ResetWeapon).
    void ResetMe();
    // Stops the arrow where it is: still, kinematic, hidden, no collider, silent. It stays active
    // and in the batched updates; the caller decides where it goes and when it ends.
    void MakeMeDead();
    // Points the arrow along its velocity while in flight.
    void MyUpdate();
    void BatchUpdate() override { MyUpdate(); }

    void CollisionEnter(const engine::Collision& collision) override;
    void TriggerEnter(engine::Collider& other) override;
    // This flight's strike has been shown.
    bool struck() const { return struck_; }

  private:
    bool OnEnemyLayer(const engine::Object& o) const;
    void Strike(const glm::vec3& at, const glm::vec3& normal, const engine::Collider& hit);

    bool struck_ = false;
};

}  // namespace game
