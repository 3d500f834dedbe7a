#pragma once
// The game's set-up of every object the fracture library gives a new mesh collider, installed as
// the engine's fracture hook.
//
// A fragment of a demolition goes on the layer "Ground" (fragments do not push each other, see
// content/project.json), shrinks away 3 s later, casts and receives no shadows, and becomes heavy
// after 0.25 s. Its fracture's HitCount is counted up, and a fragment whose count is still 0 or
// less gets a handler of its own a second later, so that it can break again.
//
// An authored piece that wakes with no collider of its own (a roof) is standing scenery, not
// debris: it keeps its layer, size, shadows and mass, and only the HitCount step runs on it.
#include "engine/fracture/fracture_setup.h"

namespace engine {
class Engine;
}

namespace game {

class LevelInfo;

inline constexpr const char* kFragmentLayer = "Ground";
inline constexpr float kFragmentLifeSeconds = 3.0f;
inline constexpr float kFragmentHandlerDelay = 1.0f;
inline constexpr float kFragmentMassDelay = 0.25f;

// Runs the set-up on one object; the level's delayed steps run on `level`.
void SetUpFragment(engine::FractureSetUp& setUp, LevelInfo& level);
// Installs the hook on the engine: it sets up each object on the current level (or the level the
// object stands in, while a level is still being instantiated).
void InstallFragmentSetUp(engine::Engine& engine);

}  // namespace game
