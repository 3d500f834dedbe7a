#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "game/flow/update_manager.h"

namespace {

std::vector<std::string> gSteps;

class Stepper : public engine::Component, public game::IBatchUpdate {
  public:
    std::string name;
    bool fail = false;
    void BatchUpdate() override {
        gSteps.push_back(name);
        if (fail) throw std::runtime_error("step failed");
    }
};

class UpdateManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gSteps.clear();
        manager = &engine.CreateObject("updates").AddComponent<game::UpdateManager>();
    }
    Stepper& Make(const std::string& name) {
        auto& s = engine.CreateObject(name).AddComponent<Stepper>();
        s.name = name;
        return s;
    }
    engine::Engine engine;
    game::UpdateManager* manager = nullptr;
};

TEST_F(UpdateManagerTest, EnemiesAreSteppedBeforeProjectilesOncePerFrame) {
    auto& arrow = Make("arrow");
    auto& enemy = Make("enemy");
    manager->RegisterArrowSlicedUpdate(&arrow);
    manager->RegisterSlicedUpdate(&enemy);
    manager->RegisterSlicedUpdate(&enemy);
    engine.RunFrame();
    EXPECT_EQ(gSteps, (std::vector<std::string>{"enemy", "arrow"}));
    manager->DeregisterSlicedUpdate(&enemy);
    manager->DeregisterSlicedUpdate(&arrow);  // not a member of the enemy set: nothing changes
    gSteps.clear();
    engine.RunFrame();
    EXPECT_EQ(gSteps, (std::vector<std::string>{"arrow"}));
}

TEST_F(UpdateManagerTest, AFailureEndsTheFramesPassAndTheNextFrameRunsAgain) {
    auto& enemy = Make("enemy");
    auto& arrow = Make("arrow");
    enemy.fail = true;
    manager->RegisterSlicedUpdate(&enemy);
    manager->RegisterArrowSlicedUpdate(&arrow);
    engine.RunFrame();
    EXPECT_EQ(gSteps, (std::vector<std::string>{"enemy"}));
    EXPECT_EQ(engine.failureCount(), 1u);
    enemy.fail = false;
    gSteps.clear();
    engine.RunFrame();
    EXPECT_EQ(gSteps, (std::vector<std::string>{"enemy", "arrow"}));
}

TEST_F(UpdateManagerTest, ADestroyedMemberIsDroppedNotCalled) {
    auto& enemy = Make("enemy");
    manager->RegisterSlicedUpdate(&enemy);
    engine.Destroy(enemy.object());
    engine.RunFrame();
    engine.RunFrame();
    EXPECT_TRUE(gSteps.empty());
    EXPECT_EQ(manager->enemyCount(), 0u);
}

TEST_F(UpdateManagerTest, WakingEmptiesBothSetsAndRegistersTheInstance) {
    manager->RegisterSlicedUpdate(&Make("e"));
    auto& second = engine.CreateObject("updates2").AddComponent<game::UpdateManager>();
    EXPECT_EQ(game::UpdateManager::instance(), &second);
    EXPECT_EQ(second.enemyCount(), 0u);
    engine.Destroy(second.object());
    EXPECT_EQ(game::UpdateManager::instance(), nullptr);
}

}  // namespace
