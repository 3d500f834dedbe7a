#pragma once
// What the game's code needs of its authored content beyond the kinds of the values: the managers
// of the scenes it knows by name, scene names that resolve, a level list with levels in it, and
// wave entries with a spawn point and a destination marker for every enemy. All of it is checked
// when the content folder is read, so a bad file is refused before the first frame.
#include "engine/core/type_registry.h"
#include "game/levels/level_info.h"

namespace game {

// One wave entry (of a level's wave table or of a scripted generator): a spawn point and a
// destination marker per enemy, and the index of the next enemy to send within the entry.
void CheckWaveEntry(const LevelInfo::EnemyWaveClass& entry, engine::FieldReader& r);

}  // namespace game
