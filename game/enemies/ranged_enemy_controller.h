#pragma once
// What archers and spear throwers share: walk to the marker, stop, turn to the player and attack
// for the rest of their life. The attack clip drives the attack through two events: ReadyWeapon
// puts the pool's current projectile in the hand, the throw sends it on a straight tween to the
// player's hit volume. Each enemy owns an Object Pool of ten projectiles used as a ring; the two
// kinds differ only by their row (RangedEnemyKind) and their serialised template and hand.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/identity.h"
#include "game/enemies/enemy_controller.h"

namespace engine {
class Object;
class Transform;
}  // namespace engine

namespace game {

class WeaponInfo;

// One row per ranged kind.
struct RangedEnemyKind {
    const char* name;       // the kind's name, as the run summary counts throws
    glm::vec3 modelAngles;  // the model's local angles while attacking
    float readyScale;       // the projectile's local scale in the hand
    float flightScale;      // the scale it grows or shrinks to in flight
};

class RangedEnemyController : public EnemyController {
  public:
    static constexpr int kPoolSize = 10;
    static constexpr float kFlightSpeed = 45.0f;  // units per second
    static constexpr float kScaleSpeed = 22.5f;   // scale units per second
    // A dead enemy's projectile is put away once at most this share of its flight is left.
    static constexpr float kCancelShare = 0.5f;
    static constexpr glm::vec3 kReadyPosition{-0.01832962f, 1.611242f, 0.005079299f};
    static constexpr glm::vec3 kReadyAngles{-90.0f, 0.0f, 0.0f};

    explicit RangedEnemyController(const RangedEnemyKind& kind) : kind_(&kind) {}
    // A copy starts with no pool and nothing in flight: the projectiles belong to the original.
    RangedEnemyController(const RangedEnemyController& other);

    // Builds the pool: ten inactive copies of the template under the enemy manager.
    void Wake() override;
    // MyStart; the model stands idle until play begins.
    void FirstFrame() override;
    // Only in play and alive, so these enemies stand still in the main menu. The first step of
    // the march starts the walk (or run) clip.
    void BatchUpdate() override;
    // Stops, plays the attack, turns the model to its stance and the enemy to the player.
    void ReachDistination() override;

    // The projectile at the cursor; with `New` the cursor moves on, wrapping to 0.
    WeaponInfo& GetProjectile(bool New);
    // Animation event: the current projectile appears in the hand. Only in play and alive.
    void ReadyWeapon();
    // Animation event: the current projectile flies at the player. Only in play and alive.
    void ShootProjectile();
    // At death: the projectile in flight is put away when at most half of its flight is left.
    void KillProjectile();

    const RangedEnemyKind& kind() const { return *kind_; }
    const std::vector<engine::Ref<WeaponInfo>>& pool() const { return pool_; }
    int cursor() const { return cursor_; }
    // The projectile in flight, or nullptr.
    WeaponInfo* inFlight() const { return current_.Get(); }
    // Length of the current flight when it was thrown.
    float flightLength() const { return totalDistance_; }

  protected:
    virtual WeaponInfo* ProjectilePrefab() const = 0;
    virtual engine::Object* Hand() const = 0;
    // Field names for errors.
    virtual const char* PrefabField() const = 0;
    virtual const char* HandField() const = 0;

  private:
    bool Attacking() const;
    static engine::Transform& Target();
    engine::Object& PoolParent() const;

    const RangedEnemyKind* kind_;
    std::vector<engine::Ref<WeaponInfo>> pool_;
    int cursor_ = 0;
    engine::Ref<WeaponInfo> current_;
    float totalDistance_ = 0.0f;
    bool marching_ = false;
};

}  // namespace game
