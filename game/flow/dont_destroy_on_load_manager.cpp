/*
 * On its first frame, marks its object to survive scene loads when the stored DontDestroyCheck is
 * 0 or missing; another value leaves it to its scene.
 */
#include "game/flow/dont_destroy_on_load_manager.h"

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/store/key_value_store.h"
#include "game/flow/game_constraints.h"

namespace game {
namespace {
const engine::Registration<DontDestoryOnLoadManager> kRegistration("DontDestoryOnLoadManager");
}  // namespace

void DontDestoryOnLoadManager::FirstFrame() {
    if (engine().store().GetInt(GameConstraints::DontDestroyCheck, 0) == 0)
        engine().SurviveSceneLoads(object());
}

}  // namespace game
