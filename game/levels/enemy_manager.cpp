/*
 * Makes enemies by copying a random template of the requested kind and setting the copy's
 * behaviour flags and speed; hiding, parenting and placing it are left to the caller. For enemies
 * in play it dispatches on their kind: death, ready and attack calls go through RangedOf to the
 * archer's or spear thrower's component and do nothing for the other kinds. It also fixes player
 * arrows to the enemy they hit.
 */
#include "game/levels/enemy_manager.h"

#include <stdexcept>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/media/material.h"
#include "game/analytics/run_summary.h"
#include "game/enemies/enemy_archer_controller.h"
#include "game/enemies/enemy_controller.h"
#include "game/enemies/enemy_spear_controller.h"
#include "game/interface/sounds_manager.h"
#include "game/weapons/arrow_info.h"

namespace game {

namespace {

const engine::RecordRegistration<EnemyManager::EnemiesCredentials> kCredentials(
    "EnemiesCredentials",
    [](auto& r) { r.Field("EnemyPrefab", &EnemyManager::EnemiesCredentials::EnemyPrefab); });

const engine::RecordRegistration<EnemyManager::EnemiesPrefabs> kPrefabs("EnemiesPrefabs", [](auto& r) {
    r.Field("Prefabs", &EnemyManager::EnemiesPrefabs::Prefabs);
});

const engine::Registration<EnemyManager> kReg("EnemyManager", [](auto& t) {
    t.Field("DeadEnemyMaterial", &EnemyManager::DeadEnemyMaterial);
    t.Field("EnemyUnarmoredPrefab", &EnemyManager::EnemyUnarmoredPrefab);
    t.Field("EnemyArcherPrefab", &EnemyManager::EnemyArcherPrefab);
    t.Field("EnemySpearPrefab", &EnemyManager::EnemySpearPrefab);
    t.Field("EnemyGaintUnarmoredPrefab", &EnemyManager::EnemyGaintUnarmoredPrefab);
});

constexpr float kGiantSpeed = 20.0f;
constexpr float kRunSpeed = 15.0f;
constexpr float kWalkSpeed = 5.0f;

// The ranged component that answers for the enemy's kind: a spear thrower's for EnemySpear, an
// archer's for EnemyArcher; nullptr for the other kinds or when the component is missing.
RangedEnemyController* RangedOf(EnemyController& EC) {
    // The kind decides, not the components present: an archer component on an enemy of another
    // kind is ignored.
    if (EC.MyType.IsEnemySpear()) return EC.object().GetComponent<EnemySpearController>();
    if (EC.MyType.IsEnemyArcher()) return EC.object().GetComponent<EnemyArcherController>();
    return nullptr;
}

}  // namespace

void EnemyManager::Wake() {
    instance = this;
}

void EnemyManager::OnDestroy() {
    // Cleared only while it still points here, so a manager that woke later keeps its place when
    // an older one is destroyed.
    if (instance == this) instance = nullptr;
}

// Takes a plain int because the kind may hold a value outside the enumeration. Such a value gives
// nullptr, which GetEnemyPrefab passes on and LevelInfo::CreateHiddenEnemy turns into an
// exception.
EnemyManager::EnemiesPrefabs* EnemyManager::Catalogue(int kind) {
    switch (kind) {
        case EnemyType::EnemyUnarmored:
            return &EnemyUnarmoredPrefab;
        case EnemyType::EnemyArcher:
            return &EnemyArcherPrefab;
        case EnemyType::EnemySpear:
            return &EnemySpearPrefab;
        case EnemyType::EnemyGaintUnarmored:
            return &EnemyGaintUnarmoredPrefab;
        default:
            return nullptr;
    }
}

EnemyController* EnemyManager::GetEnemyPrefab(const EnemyType& enemyType) {
    const int kind = static_cast<int>(enemyType.enemyType);
    EnemiesPrefabs* entry = Catalogue(kind);
    if (!entry) return nullptr;
    if (entry->Prefabs.empty())
        throw std::runtime_error("the enemy catalogue has no template for kind " + std::to_string(kind));
    // Three templates give index 0, 1 or 2. The list must not be empty here, as there would be no
    // index to draw.
    const int index = engine().random().Range(0, static_cast<int>(entry->Prefabs.size()));
    EnemyController* prefab = entry->Prefabs[static_cast<size_t>(index)].EnemyPrefab.Get();
    if (!prefab)
        throw std::runtime_error("the enemy catalogue's template " + std::to_string(index) + " for kind " +
                                 std::to_string(kind) + " is missing");

    // Created at the origin without rotation; LevelInfo::PlaceAtSpawn turns and positions it when
    // it is sent.
    engine::Object& copy = engine().Instantiate(prefab->object(), glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
    EnemyController* enemy = copy.GetComponent<EnemyController>();
    if (!enemy) throw std::runtime_error("the copy of an enemy template has no EnemyController");
    // Only the two flags come from the request. The kind stays the template's own, and the speed,
    // the coin flag and the run count below follow it, so a template has to sit in the list of its
    // own kind.
    enemy->MyType.Hide = enemyType.Hide;
    enemy->MyType.Run = enemyType.Run;
    // A giant moves at 20 whether or not Run is set; the others get 15 when running and 5 when
    // walking. This is only the starting speed: LevelInfo::ChangeSpeed may overwrite it later.
    if (enemy->MyType.IsEnemyGaintUnarmored()) {
        enemy->enemyspeed = kGiantSpeed;
        enemy->IGiveCoin = true;
    } else {
        enemy->enemyspeed = enemy->MyType.Run ? kRunSpeed : kWalkSpeed;
    }
    CountInRun(engine(), "created", EnemyType::Name(enemy->MyType.enemyType));
    return enemy;
}

bool EnemyManager::IDontUseMoveDirection(EnemyController& EC) {
    return EC.MyType.IsEnemyUnarmored() || EC.MyType.IsEnemyGaintUnarmored();
}

// Called from the death itself, so no check of `dead` here.
void EnemyManager::EnemyDeath(EnemyController& EC) {
    if (RangedEnemyController* ranged = RangedOf(EC)) ranged->KillProjectile();  // KillArrow, KillSpear
}

void EnemyManager::WeaponReadyBeforeAttack(EnemyController& EC) {
    // An animation event can still arrive after the death, when EnemyDeath has already cancelled
    // the projectile; readying another would leave one that nobody cancels.
    if (EC.dead) return;
    if (RangedEnemyController* ranged = RangedOf(EC)) ranged->ReadyWeapon();
}

void EnemyManager::WeaponAttackUsingAnimation(EnemyController& EC) {
    // A dead enemy must not shoot either, even if its weapon was readied before it died.
    if (EC.dead) return;
    if (RangedEnemyController* ranged = RangedOf(EC)) ranged->ShootProjectile();  // ShootArrow, ShootSpear
}

void EnemyManager::ArrowAdjustmentWhenHitEnemySkin(ArrowInfo* AI, engine::Transform& Parent,
                                                   bool SetPosition) {
    if (!AI) return;
    AI->MakeMeDead();
    AI->transform().SetParent(&Parent, true);
    // Puts the arrow at the parent's origin, wherever it struck. It has to follow SetParent,
    // because a local position is relative to the current parent.
    if (SetPosition) AI->transform().localPosition = glm::vec3(0.0f);
    if (SoundsManager::instance) SoundsManager::instance->PlayHitWithArrowSound(AI->AS.Get());
}

}  // namespace game
