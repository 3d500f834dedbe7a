#include "game/flow/player_manager.h"

#include "engine/core/type_registry.h"

namespace game {
namespace {
const engine::Registration<PlayerManager> kRegistration("PlayerManager");
}  // namespace

void PlayerManager::Wake() { instance = this; }

void PlayerManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

}  // namespace game
