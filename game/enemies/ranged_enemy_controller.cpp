/*
 * Runs a ranged enemy from its march to its repeated throws. Wake fills the projectile ring,
 * BatchUpdate marches until ReachDistination sets dontmove and starts the attack clip, and from
 * then on the clip's events alternate ReadyWeapon and ShootProjectile. Both events use the slot at
 * cursor_, and only the throw advances it. current_ holds the projectile in flight, which
 * KillProjectile uses to decide whether to put it away.
 */
#include "game/enemies/ranged_enemy_controller.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/media/animator.h"
#include "engine/tween/tweens.h"
#include "game/analytics/run_summary.h"
#include "game/enemies/enemy_animator_controller.h"
#include "game/flow/game_manager.h"
#include "game/flow/player_manager.h"
#include "game/flow/require.h"
#include "game/levels/enemy_manager.h"
#include "game/player/player_controller.h"
#include "game/player/player_health_trigger.h"
#include "game/weapons/weapon_info.h"

namespace game {

namespace {
const engine::Registration<RangedEnemyController, EnemyController> kReg("RangedEnemyController", [](auto& t) {
    t.Operation("ReadyWeapon", &RangedEnemyController::ReadyWeapon);
});
}  // namespace

RangedEnemyController::RangedEnemyController(const RangedEnemyController& other)
    : EnemyController(other), kind_(other.kind_) {}

void RangedEnemyController::Wake() {
    pool_.clear();
    cursor_ = 0;
    WeaponInfo* prefab = ProjectilePrefab();
    // A missing template fails here, at wake, instead of at the first throw; TypeName and
    // PrefabField tell which component and field to fill.
    if (!prefab) throw std::runtime_error(std::string(TypeName()) + " has no " + PrefabField());
    engine::Object& parent = PoolParent();
    pool_.reserve(kPoolSize);
    for (int i = 0; i < kPoolSize; ++i) {
        engine::Object& copy =
            engine().Instantiate(prefab->object(), glm::vec3(0.0f), glm::quat(1, 0, 0, 0), &parent);
        copy.SetActive(false);
        pool_.emplace_back(copy.GetComponent<WeaponInfo>());
    }
}

engine::Object& RangedEnemyController::PoolParent() const {
    return Require(EnemyManager::instance, "EnemyManager").object();
}

engine::Transform& RangedEnemyController::Target() {
    PlayerHealthTrigger* target = PlayerManager::Current().PlayerHealth.Get();
    if (!target) throw std::runtime_error("the current player has no hit volume (PlayerHealth)");
    return target->transform();
}

bool RangedEnemyController::Attacking() const {
    return !dead && GameManager::instance && GameManager::instance->IsGamePlayState();
}

void RangedEnemyController::FirstFrame() {
    MyStart();
    // Standing still in the main menu, the figure must not walk on the spot.
    if (EAC) EAC->PlayIdleAnimation();
}

void RangedEnemyController::BatchUpdate() {
    if (!Attacking()) return;
    // Runs once per life: marching_ is never cleared, so the clip is not restarted on every step.
    if (!marching_ && !dontmove) {
        marching_ = true;
        if (EAC && MyType.Run) {
            EAC->PlayRunAnimation();
        } else if (EAC) {
            EAC->PlayWalkAnimation();
        }
    }
    MyUpdate();
}

void RangedEnemyController::ReachDistination() {
    dontmove = true;
    if (EnemyAnimatorController* model = EAC.Get()) {
        model->ResetAnimator();
        model->PlayAttackAnimation();
        // With root motion on, the clip could shift the model away from the enemy's own transform.
        if (engine::Animator* animator = model->animator.Get()) animator->applyRootMotion = false;
        model->transform().SetLocalEulerAngles(kind_->modelAngles);
    }
    transform().LookAt(Target().position());
}

WeaponInfo& RangedEnemyController::GetProjectile(bool New) {
    if (pool_.empty()) throw std::runtime_error(std::string(TypeName()) + " has no projectile pool");
    if (cursor_ < 0 || cursor_ >= static_cast<int>(pool_.size())) cursor_ = 0;
    WeaponInfo* projectile = pool_[static_cast<size_t>(cursor_)].Get();
    // The projectile was picked before the cursor moves: at cursor 9 a throw returns slot 9 and
    // leaves the cursor at 0. The eleventh throw therefore reuses the first projectile.
    if (New && ++cursor_ >= static_cast<int>(pool_.size())) cursor_ = 0;
    if (!projectile)
        throw std::runtime_error("a pooled projectile of " + std::string(TypeName()) + " was destroyed");
    return *projectile;
}

void RangedEnemyController::ReadyWeapon() {
    // The clip can still send its event after the enemy has died or play has ended.
    if (!Attacking()) return;
    engine::Object* hand = Hand();
    if (!hand) throw std::runtime_error(std::string(TypeName()) + " has no " + HandField());
    // Passing false leaves the cursor alone, so the coming throw takes this same projectile.
    WeaponInfo& projectile = GetProjectile(false);
    projectile.object().SetActive(true);
    projectile.ResetWeapon();
    engine::Transform& t = projectile.transform();
    t.SetParent(&hand->transform(), false);
    t.localPosition = kReadyPosition;
    t.SetLocalEulerAngles(kReadyAngles);
    t.localScale = glm::vec3(kind_->readyScale);
    // Between this event and the throw nothing counts as in flight, so KillProjectile then has
    // nothing to put away.
    current_.Reset();
}

void RangedEnemyController::ShootProjectile() {
    if (!Attacking()) return;
    WeaponInfo& projectile = GetProjectile(true);
    current_.Reset(&projectile);
    // The aim is fixed at the moment of the throw; the flight does not follow a player who moves
    // afterwards.
    const glm::vec3 to = Target().position();
    engine::Transform& t = projectile.transform();
    totalDistance_ = glm::length(to - t.position());
    // Leaves the hand before the tween starts, as a child of the hand bone would be carried along
    // by the arm.
    t.SetParent(&PoolParent().transform(), true);
    t.LookAt(to);

    engine::Tweens& tweens = engine().tweens();
    // A reused projectile may still have tweens from its last flight, which would pull against the
    // new ones. At 45 units per second a 90-unit flight takes 2 s.
    tweens.PauseAll(projectile.object());
    // The callback runs later, so it holds references and checks the owner again instead of
    // keeping a bare this.
    engine::Ref<RangedEnemyController> self(this);
    engine::Ref<WeaponInfo> thrown(&projectile);
    tweens.MoveTo(projectile.object(), to, kFlightSpeed)
        .SetSpeedBased()
        .SetEase(engine::Ease::Linear)
        .OnComplete([self, thrown] {
            // Only this flight ends here: a later throw's projectile stays the one in flight.
            RangedEnemyController* owner = self.Get();
            if (owner && owner->current_.Get() == thrown.Get()) owner->current_.Reset();
        });
    tweens.ScaleTo(projectile.object(), kind_->flightScale, kScaleSpeed)
        .SetSpeedBased()
        .SetEase(engine::Ease::Linear);
    CountInRun(engine(), "enemyProjectiles", kind_->name);
}

void RangedEnemyController::KillProjectile() {
    WeaponInfo* projectile = current_.Get();
    // Nothing has been thrown, or the last flight has already completed.
    if (!projectile) return;
    const float left = glm::length(Target().position() - projectile->transform().position());
    // A flight of no length is over.
    const float ahead = totalDistance_ > 0.0f ? std::clamp(left / totalDistance_, 0.0f, 1.0f) : 0.0f;
    // Of a 40-unit throw, 10 units left give 0.25 and the projectile is put away, while 30 left
    // give 0.75 and it flies on. The distance left is measured to where the player is now, not to
    // the point aimed at.
    if (ahead > kCancelShare) return;
    engine().tweens().PauseAll(projectile->object());
    projectile->object().SetActive(false);
}

}  // namespace game
