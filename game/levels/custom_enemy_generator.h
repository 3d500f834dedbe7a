#pragma once
// Reinforcements: a generator placed in a level creates the enemies of all its cycles at level
// start and sends one cycle whenever its timer runs out (3 to 6 s by default), a quarter second
// between enemies, never while the level has MaxEnemyAllow enemies out. Destroying its base stops
// it and credits every enemy it never sent as killed.
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "game/levels/level_info.h"

namespace game {

class EnemyController;

class CustomEnemyGenerator : public engine::Component {
  public:
    // The enemies created for one cycle, one per entry of its wave entry's Enemies.
    struct enemies {
        std::vector<engine::Ref<EnemyController>> EnemyList;
    };

    std::vector<enemies> EnemiesList_;
    std::vector<LevelInfo::EnemyWaveClass> EnemiesInformation;
    float MinTotalTimeGenerate = 3.0f;
    float MaxTotalTimeGenerate = 6.0f;
    int32_t totalcycleofenemies = 1;
    // Per cycle, the wave entry it uses; drawn at wake.
    std::vector<int32_t> indexes;

    void Wake() override;
    void Frame() override;
    void OnDestroy() override;

    // Creates the enemies of every cycle, hidden under the enemy manager, and adds them to the
    // level's kill target. A failure is logged and ends the creation: nothing is added, and the
    // generator stops, since its cycles have no enemies to send.
    void createEnemies();
    // Sends the next cycle unless stopped, out of play, exhausted or at the level's ceiling.
    void GeneratorEnemies();
    // Puts every enemy of wave entry `index` out, then activates them a quarter second apart.
    void SendWithWave(int index);
    // Puts the cycle's next enemy at its spawn point, still hidden, and appends it to `l`.
    void SendEnimes(int index, std::vector<engine::Ref<engine::Object>>& l);
    // The base was destroyed: stop, and credit the enemies never sent as kills (once).
    void BaseDestoryedKillEverything();

    // Read-only views of private state, for tools and tests.
    int myTotalEnemiesCount() const { return myTotalEnemies; }
    int totalEnemiesSent() const { return totalEnemiesSend; }
    int cyclesSent() const { return currentenemysend; }
    float timeLeft() const { return timeleft; }
    bool stopped() const { return Stop; }

  private:
    void settime();
    LevelInfo::EnemyWaveClass& Entry(int index);
    EnemyController* CurrentEnemyToSend(int index);
    engine::Object* GetSpwanPoints(int index);
    bool GetSlightRandomDirectionEnemiesThatDontUseMoveDirection(int index);
    void IncreaseEnemySendCounter(int index);
    engine::Routine DelaySend(std::vector<engine::Ref<engine::Object>> l);

    int32_t myTotalEnemies = 0;
    int32_t totalEnemiesSend = 0;
    int32_t currentenemysend = 0;
    float timeleft = 0.0f;
    bool Stop = false;
};

}  // namespace game
