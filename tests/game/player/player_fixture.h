#pragma once
// A small stage for the player's launches and the launch point, for what the authored scene cannot
// show: a launch point woken at a chosen moment and state, under a rig nothing else turns, and a
// player without a sword manager. A game manager, the health bar's images, the player registry
// and a recording platform, on an in-memory store.
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/sdk/platform.h"
#include "engine/store/memory_store.h"
#include "engine/ui/image.h"
#include "game/flow/game_manager.h"
#include "game/flow/player_manager.h"
#include "game/interface/ui_manager.h"
#include "game/player/player_controller.h"

namespace player_test {

class PlayerFixture : public ::testing::Test {
  protected:
    PlayerFixture() {
        engine.SetStore(&store);
        engine::InstallPlatform(engine::MakeRecordingPlatform(recorder), engine.services());
    }

    game::GameManager& MakeGameManager() {
        gameManager = &engine.CreateObject("GameManager").AddComponent<game::GameManager>();
        return *gameManager;
    }

    // The three images the player drives: bar background, bar fill and the damage tint.
    game::UIManager& MakeInterface() {
        ui = &engine.CreateObject("UI").AddComponent<game::UIManager>();
        ui->GamePlayProgressBarBackGroundImage.Reset(&Image("HealthBarBackground"));
        ui->GamePlayPlayerHealthBar.Reset(&Image("HealthBar"));
        ui->GamePlayPlayerHealthDamageShowImage.Reset(&Image("DamageTint"));
        ui->GamePlayPlayerHealthDamageShowImage->object().SetActive(false);
        return *ui;
    }

    game::PlayerController& MakePlayer() {
        auto& registry = engine.CreateObject("PlayerManager").AddComponent<game::PlayerManager>();
        player = &engine.CreateObject("Player").AddComponent<game::PlayerController>();
        registry.CurrentPlayer.Reset(player);
        return *player;
    }

    engine::Image& Image(const char* name) { return engine.CreateObject(name).AddComponent<engine::Image>(); }

    void RunFor(double seconds) {
        const double until = engine.time().now + seconds;
        while (engine.time().now + 1e-9 < until) engine.RunFrame();
    }

    engine::MemoryStore store;
    std::shared_ptr<engine::CallRecorder> recorder;
    engine::Engine engine;
    game::GameManager* gameManager = nullptr;
    game::UIManager* ui = nullptr;
    game::PlayerController* player = nullptr;
};

}  // namespace player_test
