#pragma once
// The live level: its wave table, kills against the kill target, enemies out, coins earned and the
// "Destroy Everything" extra time. The component sits on the root of every level template.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "game/levels/enemy_type.h"

namespace engine {
class Fracture;
class RigidBody;
class Transform;
}  // namespace engine

namespace game {

class EnemyController;

class LevelInfo : public engine::Component {
  public:
    // One entry of the wave table (also used by the scripted generators).
    struct EnemyWaveClass {
        std::vector<EnemyType> Enemies;
        std::vector<engine::Ref<engine::Object>> SpawnPoints;
        std::vector<engine::Ref<engine::Object>> Directions;
        int32_t SendEnemiesCount = 0;
        std::vector<engine::Ref<EnemyController>> enemiesList;
        bool SlightRandomDirectionEnemiesThatDontUseMoveDirection = true;
    };

    static constexpr int32_t MaxEnemyAllow = 30;

    std::vector<EnemyWaveClass> EnemiesInformation;
    float GroundHeight = 11.72f;
    float NukeGroundHeight = -50.0f;
    int32_t totalkillcount = 0;
    int32_t EnemyCoinCount = 0;
    int32_t BrokenStuffCoinCount = 0;
    bool ExtraTime = false;
    glm::vec2 CusorStartLevelValue{0.6f, 20.0f};
    std::string LevelName;

    void Frame() override;

    // Creates every enemy of the wave table (and of the scripted generators); guarded.
    void createEnemies();
    // Sends every enemy of the table into the level at once.
    void SendWithWave();
    // Sends entry `index`'s next enemy.
    void SendEnimes(int index);
    void SendCustomEnemy(int index);
    // Credits kills; meeting the target completes level 1 at once, later levels after extra time.
    void AddKillCount(int c);
    int getcurrentkillcount() const { return currentkillcount; }
    // Changes the enemies out by a signed amount, never below 0.
    void AddCurrentActiveEnemy(int value);
    int Getcurrentactiveenemy() const { return currentactiveenemy; }
    // At every death: the first one speeds up the table's enemies and wakes the first generator.
    void AlertEnemy();
    void ChangeSpeed(float speed_);
    void AddEnemyCoinCount(int c, engine::Transform* parent);
    void AddOtherStuffCoinCount(int c, engine::Transform* parent);
    // After `time` s, gives the body (if it still exists) a mass of 10000.
    void ChangeMass(engine::RigidBody* r, float time);
    // After `time` s, gives the object a DamageHandler of its own (IsaPart set) while it is briefly
    // inactive, and copies RR's HitCount into the object's fracture component.
    void AddDamageHandler(engine::Object& obj, engine::Fracture& RR, float time);
    // After `time` s, pauses the part's tweens and shrinks it to nothing over 0.25 s.
    void AddAndDestoryBrokenParts(bool Destory, engine::Transform& part, float time);

    float extratimeleftForTests() const { return extratimeleft; }

    // Steps shared by the wave table and the scripted generators. A new enemy of the kind, hidden
    // under the enemy manager and walking to `direction`; throws for a kind outside the four.
    static EnemyController& CreateHiddenEnemy(const EnemyType& kind,
                                              const engine::Ref<engine::Object>& direction);
    // Puts an enemy under the enemy manager at `spawn`: archers and spear throwers on the point,
    // unarmored and giant enemies 0 to 20 units off in +x and +z when `offset` is set (else where
    // they are); always with the point's rotation.
    static void PlaceAtSpawn(EnemyController& enemy, const engine::Object& spawn, bool offset);

  private:
    EnemyController* CurrentEnemyToSend(int index);
    engine::Object* GetSpwanPoints(int index);
    bool GetSlightRandomDirectionEnemiesThatDontUseMoveDirection(int index);
    void IncreaseEnemySendCounter(int index);
    void giveExtratime();
    engine::Routine ChangeMassRoutine(engine::Ref<engine::RigidBody> body, float time);
    engine::Routine AddDamageHandlerRoutine(engine::Ref<engine::Object> obj, engine::Ref<engine::Fracture> RR,
                                            float time);

    int32_t currentkillcount = 0;
    int32_t currentactiveenemy = 0;
    bool alert = false;
    float extratimeleft = 0.0f;
};

}  // namespace game
