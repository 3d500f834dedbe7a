#pragma once
// Decides which level template is played and in which order, and brings the chosen level into the
// gameplay scene. The first pass follows the authored order; every later pass a fresh shuffle.
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "game/flow/stored_records.h"

namespace game {

class LevelInfo;

// Set by the program (--level N) to play one level template, by its 0-based list position, on
// every load of the gameplay scene, as TestLevel does from the scene.
struct LevelChoice {
    int32_t position = 0;
};

class LevelManager : public engine::Component {
  public:
    static inline LevelManager* instance = nullptr;

    engine::Ref<LevelInfo> CurrentLevel;
    // Level templates in authored order; reordered in place at start.
    std::vector<engine::Ref<LevelInfo>> Levels;
    bool TestLevel = false;
    int32_t levelnumber = 1;

    void Wake() override;
    void FirstFrame() override;
    void OnDestroy() override;

    void StartLevel();
    // Instantiates the level of the stored position and sets the captions and tutorial.
    void NormalLevelStart();
    // Draws and stores a new level order for the next pass.
    void LevelsArrayReshuffle();
    // Applies the stored level order to Levels (guarded). A stored order that cannot be used is
    // reported and replaced, in the store too, by the authored order.
    void CheckRandamizationOrderStatus();

  private:
    // Throws unless the first Levels.size() entries name every level once.
    void CheckOrder(const LevelRandomization& order) const;
    // Reorders Levels by a checked order and names each entry after its authored index.
    void ApplyOrder(const LevelRandomization& order);

    engine::Ref<engine::Object> LevelParent;
};

}  // namespace game
