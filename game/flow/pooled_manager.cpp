/*
 * Decides from one stored integer whether a pooled manager may start; the flag is only read here,
 * and a missing one counts as 0.
 */
#include "game/flow/pooled_manager.h"

#include "engine/core/engine.h"
#include "engine/store/key_value_store.h"
#include "game/flow/game_constraints.h"

namespace game {

bool ClaimPooledManager(engine::Component& self) {
    if (self.engine().store().GetInt(GameConstraints::DontDestroyCheck, 0) != 0) {
        self.engine().Destroy(self);
        return false;
    }
    return true;
}

}  // namespace game
