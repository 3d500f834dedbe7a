#include "game/flow/player_manager.h"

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

void PlayerManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

}  // namespace game
