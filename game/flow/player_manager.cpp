/*
 * Publishes the scene's player through a static pointer that Wake sets and OnDestroy withdraws,
 * with Current as the checked way to reach it.
 */
#include "game/flow/player_manager.h"

#include <stdexcept>

#include "engine/core/type_registry.h"
#include "game/player/player_controller.h"

namespace game {
namespace {
const engine::Registration<PlayerManager> kRegistration("PlayerManager", [](auto& t) {
    t.Field("CurrentPlayer", &PlayerManager::CurrentPlayer);
});
}  // namespace

void PlayerManager::Wake() {
    instance = this;
}

PlayerController& PlayerManager::Current() {
    // A missing manager and an empty CurrentPlayer end in the same exception, so callers need no
    // null check.
    PlayerController* player = instance ? instance->CurrentPlayer.Get() : nullptr;
    if (!player) throw std::runtime_error("no current player in the scene");
    return *player;
}

void PlayerManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

}  // namespace game
