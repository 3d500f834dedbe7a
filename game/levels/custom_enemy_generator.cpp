/*
 * Creates a generator's enemies in advance and sends them cycle by cycle. Wake draws a wave entry
 * for each cycle and joins the game manager's list; the level's createEnemies walks that list to
 * have the enemies built; Frame then runs the timer and GeneratorEnemies sends the next cycle. Two
 * positions are kept: currentenemysend picks the cycle's own enemies, and the wave entry's
 * SendEnemiesCount picks the enemy and spawn point within it. Stop ends both timed and requested
 * sending.
 */
#include "game/levels/custom_enemy_generator.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/sdk/guarded_block.h"
#include "game/analytics/run_summary.h"
#include "game/enemies/enemy_controller.h"
#include "game/flow/game_manager.h"
#include "game/flow/require.h"
#include "game/flow/update_manager.h"
#include "game/levels/level_manager.h"

namespace game {
namespace {

const engine::Registration<CustomEnemyGenerator> kRegistration("CustomEnemyGenerator", [](auto& t) {
    t.Field("EnemiesInformation", &CustomEnemyGenerator::EnemiesInformation);
    t.Field("MinTotalTimeGenerate", &CustomEnemyGenerator::MinTotalTimeGenerate);
    t.Field("MaxTotalTimeGenerate", &CustomEnemyGenerator::MaxTotalTimeGenerate);
    t.Field("totalcycleofenemies", &CustomEnemyGenerator::totalcycleofenemies);
    t.Operation("GeneratorEnemies", &CustomEnemyGenerator::GeneratorEnemies);
    t.Operation("BaseDestoryedKillEverything", &CustomEnemyGenerator::BaseDestoryedKillEverything);
});

constexpr float kSendInterval = 0.25f;

LevelInfo& CurrentLevel() {
    LevelInfo* level = Require(LevelManager::instance, "LevelManager").CurrentLevel.Get();
    if (!level) throw std::runtime_error("no current level");
    return *level;
}

// Checked access with a signed index: a negative or too large one throws with the table's name,
// where plain indexing would read outside the vector.
template <class T>
T& At(std::vector<T>& v, int index, const char* what) {
    if (index < 0 || index >= static_cast<int>(v.size()))
        throw std::out_of_range(std::string(what) + " has no entry " + std::to_string(index));
    return v[static_cast<size_t>(index)];
}

}  // namespace

void CustomEnemyGenerator::Wake() {
    // A negative count becomes 0 before the cast; cast directly it would turn into a huge size.
    const size_t cycles = static_cast<size_t>(std::max(totalcycleofenemies, 0));
    indexes.assign(cycles, 0);
    EnemiesList_.assign(cycles, enemies{});
    const int entries = static_cast<int>(EnemiesInformation.size());
    // Several cycles may draw the same entry, which is why each has its own enemy list. With no
    // wave entries, whatever is drawn fails Entry's check in createEnemies, and the generator
    // stops.
    for (int32_t& index : indexes) index = engine().random().Range(0, entries);
    settime();
    Stop = false;
    // Joins last, with its cycles already drawn, because createEnemies reads indexes.
    Require(GameManager::instance, "GameManager").EnemyGenerator.push_back(this);
}

void CustomEnemyGenerator::OnDestroy() {
    // The list holds plain pointers, so an entry left behind would dangle. The game manager may
    // already be gone at this point, hence a test and not Require.
    if (GameManager* game = GameManager::instance) std::erase(game->EnemyGenerator, this);
}

void CustomEnemyGenerator::settime() {
    timeleft = engine().random().Range(MinTotalTimeGenerate, MaxTotalTimeGenerate);
}

LevelInfo::EnemyWaveClass& CustomEnemyGenerator::Entry(int index) {
    return At(EnemiesInformation, index, "the generator's wave entries");
}

void CustomEnemyGenerator::createEnemies() {
    myTotalEnemies = 0;
    totalEnemiesSend = 0;
    const bool created = engine::GuardedBlock(nullptr, "CustomEnemyGenerator.createEnemies", [this] {
        LevelInfo& level = CurrentLevel();
        for (size_t c = 0; c < indexes.size(); ++c) {
            LevelInfo::EnemyWaveClass& entry = Entry(indexes[c]);
            std::vector<engine::Ref<EnemyController>>& list = EnemiesList_[c].EnemyList;
            // Sized up front so that list position k matches position k in Enemies, SpawnPoints
            // and Directions.
            list.assign(entry.Enemies.size(), nullptr);
            for (size_t k = 0; k < entry.Enemies.size(); ++k) {
                const int slot = static_cast<int>(k);
                engine::Object* spawn = At(entry.SpawnPoints, slot, "SpawnPoints").Get();
                engine::Object* direction = At(entry.Directions, slot, "Directions").Get();
                if (!spawn || !direction)
                    throw std::runtime_error("wave entry " + std::to_string(indexes[c]) +
                                             " has a missing spawn point or marker " + std::to_string(k));
                // Under the level object, the spawn point and marker no longer depend on what
                // happens to their former parent.
                spawn->SetParent(&level.object(), true);
                direction->SetParent(&level.object(), true);
                list[k] = &LevelInfo::CreateHiddenEnemy(entry.Enemies[k], direction);
                ++myTotalEnemies;
            }
        }
    });
    if (created) {
        // Added only once every cycle is built, and after LevelInfo::createEnemies has reset the
        // target to 0 and counted its own enemies.
        CurrentLevel().totalkillcount += myTotalEnemies;
        return;
    }
    // Its cycles are not all built, so it must never send, and its enemies are not in the kill
    // target, so a destroyed base must not credit them either.
    Stop = true;
}

void CustomEnemyGenerator::Frame() {
    if (Stop || currentenemysend >= totalcycleofenemies) return;
    const GameManager* game = GameManager::instance;
    if (!game || !game->IsGamePlayState()) return;
    timeleft -= engine().time().delta;
    if (timeleft > 0.0f) return;
    // The timer restarts before the attempt, so a cycle refused at the level's ceiling waits a
    // whole new interval and is not tried again on the next frame.
    settime();
    GeneratorEnemies();
}

void CustomEnemyGenerator::GeneratorEnemies() {
    if (Stop || currentenemysend >= totalcycleofenemies) return;
    const GameManager* game = GameManager::instance;
    if (!game || !game->IsGamePlayState()) return;
    // Tested once per cycle, not per enemy: a cycle of 4 started one below the ceiling ends three
    // above it.
    if (CurrentLevel().Getcurrentactiveenemy() >= LevelInfo::MaxEnemyAllow) return;
    const int index = At(indexes, currentenemysend, "the generator's cycles");
    // The counter lives in the wave entry and stands past its last enemy after a cycle; another
    // cycle that drew the same entry has to start at 0 again.
    Entry(index).SendEnemiesCount = 0;
    SendWithWave(index);
    // Advanced only after the send, since CurrentEnemyToSend uses it to find the cycle's list.
    ++currentenemysend;
    CountInRun(engine(), "generatorCycles");
}

void CustomEnemyGenerator::SendWithWave(int index) {
    std::vector<engine::Ref<engine::Object>> l;
    const size_t count = Entry(index).Enemies.size();
    for (size_t n = 0; n < count; ++n) SendEnimes(index, l);
    StartRoutine(DelaySend(std::move(l)));
}

EnemyController* CustomEnemyGenerator::CurrentEnemyToSend(int index) {
    std::vector<engine::Ref<EnemyController>>& list =
        At(EnemiesList_, currentenemysend, "the generator's cycles").EnemyList;
    // For cycle 1 using entry 0 with a counter of 2, this is the third enemy of EnemiesList_[1];
    // entry 0 supplies only the counter.
    return At(list, Entry(index).SendEnemiesCount, "the cycle's enemies").Get();
}

engine::Object* CustomEnemyGenerator::GetSpwanPoints(int index) {
    LevelInfo::EnemyWaveClass& entry = Entry(index);
    return At(entry.SpawnPoints, entry.SendEnemiesCount, "the entry's spawn points").Get();
}

bool CustomEnemyGenerator::GetSlightRandomDirectionEnemiesThatDontUseMoveDirection(int index) {
    return Entry(index).SlightRandomDirectionEnemiesThatDontUseMoveDirection;
}

void CustomEnemyGenerator::IncreaseEnemySendCounter(int index) {
    ++Entry(index).SendEnemiesCount;
    ++totalEnemiesSend;
}

void CustomEnemyGenerator::SendEnimes(int index, std::vector<engine::Ref<engine::Object>>& l) {
    EnemyController* enemy = CurrentEnemyToSend(index);
    engine::Object* spawn = GetSpwanPoints(index);
    if (!enemy || !spawn)
        throw std::runtime_error("generator entry " + std::to_string(index) +
                                 " lost an enemy or spawn point");
    l.emplace_back(&enemy->object());
    LevelInfo::PlaceAtSpawn(*enemy, *spawn, GetSlightRandomDirectionEnemiesThatDontUseMoveDirection(index));
    // Registered while still hidden: its step does nothing until DelaySend activates it.
    if (UpdateManager* updates = UpdateManager::instance()) updates->RegisterSlicedUpdate(enemy);
    // Counted while still hidden, so the ceiling sees the whole cycle as soon as it is put out.
    CurrentLevel().AddCurrentActiveEnemy(1);
    // Last, because the enemy and the spawn point are both looked up with the old counter value.
    IncreaseEnemySendCounter(index);
}

// Takes the list by value, so the routine owns it after SendWithWave has returned. It does not
// look at Stop: a cycle already put out is still activated to its end.
engine::Routine CustomEnemyGenerator::DelaySend(std::vector<engine::Ref<engine::Object>> l) {
    for (const engine::Ref<engine::Object>& enemy : l) {
        // An enemy destroyed during the waits yields null and is skipped.
        if (engine::Object* o = enemy.Get()) o->SetActive(true);
        co_await engine::WaitSeconds{kSendInterval};
    }
}

void CustomEnemyGenerator::BaseDestoryedKillEverything() {
    if (Stop) return;
    Stop = true;
    // With 12 created and 8 put out, 4 are credited; those put out but still hidden count as sent
    // and must be killed. Without the credit the level's kill target could not be reached.
    if (totalEnemiesSend < myTotalEnemies) CurrentLevel().AddKillCount(myTotalEnemies - totalEnemiesSend);
}

}  // namespace game
