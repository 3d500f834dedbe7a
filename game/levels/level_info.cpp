/*
 * Runs a level's waves from creation to the end of the level. createEnemies builds every enemy
 * hidden, sets the kill target and then lets the generators add theirs; the send methods place and
 * activate what it built, so it must run first. Kills arrive in AddKillCount, which at the target
 * either completes the level or starts the extra time that Frame counts down. The generators share
 * the target and the count of active enemies, and read the latter before they send.
 */
#include "game/levels/level_info.h"
#include "game/flow/require.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/fracture/fracture.h"
#include "engine/physics/rigid_body.h"
#include "engine/tween/tweens.h"
#include "engine/ui/text.h"
#include "game/analytics/caught_failures.h"
#include "game/enemies/enemy_controller.h"
#include "game/environment/damage_handler.h"
#include "game/flow/game_keys.h"
#include "game/flow/game_manager.h"
#include "game/flow/update_manager.h"
#include "game/interface/ui_manager.h"
#include "game/levels/custom_enemy_generator.h"
#include "game/levels/enemy_manager.h"
#include "game/weapons/swtich_weapon_manager.h"

namespace game {
namespace {
using Wave = LevelInfo::EnemyWaveClass;

const engine::RecordRegistration<Wave> kWave("EnemyWaveClass", [](auto& r) {
    r.Field("Enemies", &Wave::Enemies);
    r.Field("SpawnPoints", &Wave::SpawnPoints);
    r.Field("Directions", &Wave::Directions);
    r.Field("SendEnemiesCount", &Wave::SendEnemiesCount);
    r.Field("SlightRandomDirectionEnemiesThatDontUseMoveDirection",
            &Wave::SlightRandomDirectionEnemiesThatDontUseMoveDirection);
});

const engine::Registration<LevelInfo> kRegistration("LevelInfo", [](auto& t) {
    t.Field("EnemiesInformation", &LevelInfo::EnemiesInformation);
    t.Field("GroundHeight", &LevelInfo::GroundHeight);
    t.Field("NukeGroundHeight", &LevelInfo::NukeGroundHeight);
    t.Field("EnemyCoinCount", &LevelInfo::EnemyCoinCount);
    t.Field("BrokenStuffCoinCount", &LevelInfo::BrokenStuffCoinCount);
    t.Field("ExtraTime", &LevelInfo::ExtraTime);
    t.Field("CusorStartLevelValue", &LevelInfo::CusorStartLevelValue);
    t.Field("LevelName", &LevelInfo::LevelName);
});

EnemyManager& Catalogue() {
    return Require(EnemyManager::instance, "EnemyManager");
}

// Within createEnemies the exception is caught by the guard; from the send methods it reaches
// their caller.
template <class T>
T& At(std::vector<T>& v, int index, const char* what) {
    if (index < 0 || index >= static_cast<int>(v.size()))
        throw std::out_of_range(std::string(what) + " has no entry " + std::to_string(index));
    return v[static_cast<size_t>(index)];
}
}  // namespace

void LevelInfo::createEnemies() {
    const bool created = Guarded(engine(), "LevelInfo.createEnemies", [this] {
        // Reset before the walk, so a second call does not add to an old target.
        totalkillcount = 0;
        for (Wave& entry : EnemiesInformation) {
            entry.enemiesList.clear();
            for (size_t j = 0; j < entry.Enemies.size(); ++j) {
                // Only the slot has to exist: an empty marker reference is accepted here, while a
                // generator refuses one.
                const engine::Ref<engine::Object>& direction =
                    At(entry.Directions, static_cast<int>(j), "Directions");
                entry.enemiesList.emplace_back(&CreateHiddenEnemy(entry.Enemies[j], direction));
                ++totalkillcount;
            }
        }
    });
    // The generators add to the target set above, so they are asked only once it is complete.
    if (!created) return;
    GameManager* game = GameManager::instance;
    if (!game) return;
    // A copy: a generator that woke late must not change the list under the walk.
    const std::vector<CustomEnemyGenerator*> generators = game->EnemyGenerator;
    for (CustomEnemyGenerator* generator : generators) generator->createEnemies();
}

// Shared with the generators. Both callers run it inside a guard, so an unknown kind or a missing
// template ends their creation instead of spreading further.
EnemyController& LevelInfo::CreateHiddenEnemy(const EnemyType& kind,
                                              const engine::Ref<engine::Object>& direction) {
    EnemyManager& catalogue = Catalogue();
    EnemyController* enemy = catalogue.GetEnemyPrefab(kind);
    if (!enemy)
        throw std::runtime_error("the enemy catalogue has no enemy of kind " +
                                 std::to_string(kind.enemyType));
    engine::Transform& t = enemy->transform();
    // Scaled while it has no parent, when local and world scale are the same, and attached to the
    // enemy manager last.
    t.SetParent(nullptr);
    t.localScale = glm::vec3(1.0f);
    enemy->object().SetActive(false);
    enemy->MoveDirection = direction;
    t.SetParent(&catalogue.transform());
    return *enemy;
}

// Positions and turns an enemy without activating it, so the caller decides when it appears:
// SendEnimes at once, a generator after its delays.
void LevelInfo::PlaceAtSpawn(EnemyController& enemy, const engine::Object& spawn, bool offset) {
    EnemyManager& catalogue = Catalogue();
    engine::Transform& t = enemy.transform();
    t.SetParent(&catalogue.transform());
    // Marching enemies stand exactly on the spawn point and ignore offset, which matters only to
    // the wandering kinds.
    if (!catalogue.IDontUseMoveDirection(enemy)) {
        t.SetPosition(spawn.transform().position());
    } else if (offset) {
        glm::vec3 p = spawn.transform().position();
        // Spreads wanderers that share a spawn point: from x 10 and z 5 they land between 10 and
        // 30 in x and 5 and 25 in z, at the same height.
        p.x += enemy.engine().random().Range(0.0f, 20.0f);
        p.z += enemy.engine().random().Range(0.0f, 20.0f);
        t.SetPosition(p);
    }
    t.SetEulerAngles(spawn.transform().eulerAngles());
}

// Puts out every entry's enemies within one call. The inner loop only sets the number of sends;
// which enemy goes is decided by the entry's own counter.
void LevelInfo::SendWithWave() {
    for (size_t i = 0; i < EnemiesInformation.size(); ++i)
        for (size_t n = 0; n < EnemiesInformation[i].enemiesList.size(); ++n) SendEnimes(static_cast<int>(i));
}

EnemyController* LevelInfo::CurrentEnemyToSend(int index) {
    Wave& entry = At(EnemiesInformation, index, "the wave table");
    return At(entry.enemiesList, entry.SendEnemiesCount, "the entry's enemies").Get();
}

// Uses the same counter as CurrentEnemyToSend, so an entry needs a spawn point for each of its
// enemies; a shorter list throws when the counter reaches its end.
engine::Object* LevelInfo::GetSpwanPoints(int index) {
    Wave& entry = At(EnemiesInformation, index, "the wave table");
    return At(entry.SpawnPoints, entry.SendEnemiesCount, "the entry's spawn points").Get();
}

bool LevelInfo::GetSlightRandomDirectionEnemiesThatDontUseMoveDirection(int index) {
    return At(EnemiesInformation, index, "the wave table")
        .SlightRandomDirectionEnemiesThatDontUseMoveDirection;
}

void LevelInfo::IncreaseEnemySendCounter(int index) {
    Wave& entry = At(EnemiesInformation, index, "the wave table");
    // Held at the last position so that it stays a valid index: with three enemies it runs 0, 1, 2
    // and then remains 2.
    entry.SendEnemiesCount =
        std::min(entry.SendEnemiesCount + 1, static_cast<int32_t>(entry.enemiesList.size()) - 1);
}

void LevelInfo::SendEnimes(int index) {
    EnemyController* enemy = CurrentEnemyToSend(index);
    engine::Object* spawn = GetSpwanPoints(index);
    if (!enemy || !spawn)
        throw std::runtime_error("wave entry " + std::to_string(index) + " lost an enemy or spawn point");
    // Placed before it is activated, so its first active step already starts from the spawn point.
    // The counter moves only after enemy, spawn point and offset flag have been read with the same
    // value.
    PlaceAtSpawn(*enemy, *spawn, GetSlightRandomDirectionEnemiesThatDontUseMoveDirection(index));
    enemy->object().SetActive(true);
    if (UpdateManager* updates = UpdateManager::instance()) updates->RegisterSlicedUpdate(enemy);
    IncreaseEnemySendCounter(index);
    AddCurrentActiveEnemy(1);
}

void LevelInfo::SendCustomEnemy(int index) {
    // An index outside the table is ignored here, while the lookups further down would throw.
    if (index < 0 || index >= static_cast<int>(EnemiesInformation.size())) return;
    for (size_t n = 0; n < EnemiesInformation[static_cast<size_t>(index)].enemiesList.size(); ++n)
        SendEnimes(index);
}

void LevelInfo::AddKillCount(int c) {
    currentkillcount += c;
    // The count may jump past the target, since a destroyed base credits several kills at once: at
    // 10 of 12, a credit of 4 gives 14 and still counts as reached.
    if (currentkillcount < totalkillcount) return;
    GameManager& game = Require(GameManager::instance, "GameManager");
    // Levels numbered below 2 end as soon as the target is reached. From 2 on the player gets the
    // extra time first, starting with the weapon at index 0.
    if (Require(GameKeys::instance, "GameKeys").GetLevelNumber() < 2) {
        game.LevelComplete(0);
        return;
    }
    giveExtratime();
    if (SwtichWeaponManager::instance) SwtichWeaponManager::instance->SwitchWeapon(0);
}

void LevelInfo::giveExtratime() {
    extratimeleft = 10.0f;
    // This flag is what makes Frame count; it is set before the interface is looked up, so a
    // missing interface cannot prevent the level from ending.
    ExtraTime = true;
    // Only the notice needs the interface; the extra time runs without it.
    UIManager* ui = UIManager::instance;
    if (!ui) return;
    ui->GamePlayInformationText->object().SetActive(true);
    ui->GamePlayInformationText->text = "Destroy Everything";
    ui->GamePlayTimerText->object().SetActive(true);
}

void LevelInfo::Frame() {
    GameManager* game = GameManager::instance;
    // Outside GamePlay the remaining time stands still and resumes where it was.
    if (!game || game->gamestate != GameManager::GameState::GamePlay || !ExtraTime) return;
    extratimeleft -= engine().time().delta;
    if (UIManager::instance)
        UIManager::instance->GamePlayTimerText->text = GameManager::TimeInProperFormat(extratimeleft);
    if (extratimeleft < 0.0f) {
        // Cleared before the level is completed, so the next frame does not complete it again.
        ExtraTime = false;
        game->LevelComplete(0);
    }
}

void LevelInfo::AddCurrentActiveEnemy(int value) {
    // Never below 0: with 1 enemy out, a value of -2 gives 0. A negative count would let the
    // generators send more than the ceiling allows.
    currentactiveenemy = std::max(currentactiveenemy + value, 0);
}

void LevelInfo::AlertEnemy() {
    // Only the first alert counts; later ones would reset the speeds and send further cycles.
    if (alert) return;
    alert = true;
    ChangeSpeed(15.0f);
    GameManager* game = GameManager::instance;
    // Only the first registered generator reacts, and its own checks still apply. Its timer is not
    // restarted, so its next timed cycle can follow shortly after.
    if (game && !game->EnemyGenerator.empty()) game->EnemyGenerator.front()->GeneratorEnemies();
}

// Reaches the enemies of the level's own waves, sent or still hidden, but not those of the
// generators, which keep separate lists. The second bound covers an enemiesList shorter than
// Enemies, as it is before createEnemies has run.
void LevelInfo::ChangeSpeed(float speed_) {
    for (Wave& entry : EnemiesInformation)
        for (size_t j = 0; j < entry.Enemies.size() && j < entry.enemiesList.size(); ++j)
            if (EnemyController* e = entry.enemiesList[j].Get()) e->enemyspeed = speed_;
}

void LevelInfo::AddEnemyCoinCount(int c, engine::Transform*) {
    EnemyCoinCount += c;
}
void LevelInfo::AddOtherStuffCoinCount(int c, engine::Transform*) {
    BrokenStuffCoinCount += c;
}

void LevelInfo::ChangeMass(engine::RigidBody* r, float time) {
    // Held as a Ref because the body may be destroyed during the wait; the routine then finds null
    // and changes nothing.
    StartRoutine(ChangeMassRoutine(engine::Ref<engine::RigidBody>(r), time));
}

engine::Routine LevelInfo::ChangeMassRoutine(engine::Ref<engine::RigidBody> body, float time) {
    co_await engine::WaitSeconds{time};
    if (engine::RigidBody* b = body.Get()) b->mass = 10000.0f;
}

void LevelInfo::AddDamageHandler(engine::Object& obj, engine::Fracture& RR, float time) {
    StartRoutine(
        AddDamageHandlerRoutine(engine::Ref<engine::Object>(&obj), engine::Ref<engine::Fracture>(&RR), time));
}

engine::Routine LevelInfo::AddDamageHandlerRoutine(engine::Ref<engine::Object> obj,
                                                   engine::Ref<engine::Fracture> RR, float time) {
    co_await engine::WaitSeconds{time};
    // A fragment removed with its scene meanwhile has nothing left to hand out.
    engine::Object* o = obj.Get();
    if (!o) co_return;
    o->SetActive(false);
    auto handler = std::make_unique<DamageHandler>();
    // Set before Attach, so the handler already knows it is on a fragment whenever it wakes.
    handler->IsaPart = true;
    o->Attach(std::move(handler));
    o->SetActive(true);
    // Copied after the wait, so the fragment takes over the hits counted up to then. If the source
    // is gone by that time, it keeps its own count.
    if (engine::Fracture* own = o->GetComponent<engine::Fracture>())
        if (const engine::Fracture* source = RR.Get()) own->HitCount = source->HitCount;
}

void LevelInfo::AddAndDestoryBrokenParts(bool, engine::Transform& part, float time) {
    // Has to come before ScaleTo, or it would pause the new tween too; it keeps earlier tweens
    // from working against the shrinking.
    engine().tweens().PauseAll(part.object());
    // With a time of 2 the part starts to shrink after 2 s and has no size at 2.25 s. It is only
    // scaled down here, not removed.
    engine().tweens().ScaleTo(part.object(), 0.0f, 0.25f).SetEase(engine::Ease::Linear).SetDelay(time);
}

}  // namespace game
