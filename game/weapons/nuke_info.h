#pragma once
// One pooled nuke: its trail while it falls, the blast effect it leaves where it explodes and the
// killer volume that is grown for a moment at each explosion. The manager moves it and runs the
// explosion; a nuke explodes at most once between two resets.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/identity.h"
#include "game/weapons/weapon_info.h"

namespace engine {
class Collider;
class Object;
class ParticleEffect;
}  // namespace engine

namespace game {

class NukeInfo : public WeaponInfo {
  public:
    // Resting pose of the blast effect under its parent, and the trail's pose behind the tail.
    static constexpr glm::vec3 kBlastRestAngles{-180.0f, 0.0f, 0.0f};
    static constexpr float kBlastRestScale = 37.5f;
    static constexpr glm::vec3 kTrailPosition{0.0f, 0.0f, -14.17f};
    static constexpr glm::vec3 kTrailAngles{-90.0f, 0.0f, 0.0f};
    static constexpr float kTrailScale = 25.0f;

    // Where the blast effect rests between explosions (the nuke itself when empty).
    engine::Ref<engine::Object> BlastParticleParent;
    // The explosion; the first one's object is the effect's root.
    std::vector<engine::Ref<engine::ParticleEffect>> BlastParticles;
    // The trail behind the falling nuke; the first one's object is the trail's root.
    std::vector<engine::Ref<engine::ParticleEffect>> TrailParticles;
    // The killer volume; inactive except for a moment at each explosion.
    engine::Ref<engine::Collider> KillerObj;

    // Ready for a drop: ResetWeapon, not exploded, blast effect at rest, trail on behind the
    // tail, killer volume inactive.
    void ResetMe();
    // Explodes at CollisionPoint (the arrival point, or a structure's first contact point);
    // nothing if this nuke has exploded since its last reset.
    void NukeAttack(const glm::vec3& CollisionPoint);
    // NukeAttack at the world position of `at` (this nuke's own when that object is gone), for
    // scene and animation events, whose arguments carry objects rather than points.
    void NukeAttackAt(engine::Object* at);
    // true: the blast effect leaves its parent where it is and restarts; false: it rests again
    // under its parent, silent and inactive.
    void OnOffBlastParticle(bool value);
    // true: the trail hangs behind the tail and emits; false: it is left where it is and stops
    // emitting, its last particles dying out.
    void OnOffTrailParticles(bool value);
    // Never in the batched updates: the manager moves nukes by hand.
    void BatchUpdate() override {}

    bool exploded() const { return attack; }

  private:
    bool attack = false;
};

}  // namespace game
