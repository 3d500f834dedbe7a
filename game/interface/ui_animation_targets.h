#pragma once
// The elements a one-shot UI animation has moved or scaled, kept so that disabling the component
// throws their tweens away (a hidden screen never finishes its pop or slide later).
#include <algorithm>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/identity.h"
#include "engine/core/object.h"
#include "engine/tween/tweens.h"

namespace game {

inline void RememberTarget(std::vector<engine::Ref<engine::Object>>& targets, engine::Object& target) {
    std::erase_if(targets, [](const engine::Ref<engine::Object>& t) { return !t; });
    if (std::none_of(targets.begin(), targets.end(), [&](const auto& t) { return t.Get() == &target; }))
        targets.emplace_back(&target);
}

inline void KillTweensOf(engine::Engine& engine, std::vector<engine::Ref<engine::Object>>& targets) {
    for (const engine::Ref<engine::Object>& t : targets)
        if (engine::Object* o = t.Get()) engine.tweens().KillAll(*o);
    targets.clear();
}

}  // namespace game
