#pragma once
// The game's guard for blocks whose failures must not stop their caller: error log plus the
// publisher SDK's error event.
#include <functional>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/sdk/guarded_block.h"
#include "engine/sdk/publisher_sdk.h"

namespace game {

inline bool Guarded(engine::Engine& engine, std::string_view where, const std::function<void()>& block) {
    return engine::GuardedBlock(engine.services().Find<engine::PublisherSdk>(), where, block);
}

}  // namespace game
