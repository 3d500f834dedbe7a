/*
 * Prepares objects that come out of the fracture library, through two hooks set on the engine. The
 * set-up hook finds the level an object belongs to and runs SetUpFragment, which hands the delayed
 * work to that level. The shell hook gives fragments their FragmentRest early, and SetUpFragment
 * later points it at the body.
 */
#include "game/environment/fragment_setup.h"

#include <stdexcept>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/fracture/fracture.h"
#include "engine/media/renderer.h"
#include "engine/physics/rigid_body.h"
#include "game/environment/fragment_rest.h"
#include "game/levels/level_info.h"
#include "game/levels/level_manager.h"

namespace game {

void SetUpFragment(engine::FractureSetUp& setUp, LevelInfo& level) {
    engine::Object& o = setUp.object;
    if (setUp.fragment) {
        const int layer = level.engine().layers().NameToLayer(kFragmentLayer);
        if (layer < 0)
            throw std::runtime_error(std::string("the project has no layer '") + kFragmentLayer + "'");
        o.layer = layer;
        level.AddAndDestoryBrokenParts(true, o.transform(), kFragmentLifeSeconds);
    }
    setUp.fracture.HitCount += 1;
    // The count is raised before the test: a fracture at -1 becomes 0 and gets a handler, one at 0
    // becomes 1 and gets none.
    if (setUp.fracture.HitCount <= 0) level.AddDamageHandler(o, setUp.fracture, kFragmentHandlerDelay);
    if (!setUp.fragment) return;
    for (engine::Renderer* r : setUp.renderers) {
        r->receiveShadows = false;
        r->castShadows = false;
    }
    if (setUp.body) {
        level.ChangeMass(setUp.body, kFragmentMassDelay);
        // A fragment handed out again has its own already.
        FragmentRest* rest = o.GetComponent<FragmentRest>();
        if (!rest) rest = &o.AddComponent<FragmentRest>();
        rest->body = setUp.body;
    }
}

namespace {
// Returns null when there is neither a current level nor a LevelInfo among the parents; the hook
// turns that into an exception.
LevelInfo* LevelFor(const engine::Object& o) {
    if (LevelManager* levels = LevelManager::instance)
        if (LevelInfo* current = levels->CurrentLevel.Get()) return current;
    // A roof set up while its level is instantiated wakes before the level becomes current.
    return o.GetComponentInParent<LevelInfo>();
}
}  // namespace

void InstallFragmentSetUp(engine::Engine& engine) {
    engine::SetFragmentSetUp(engine, [](engine::FractureSetUp& setUp) {
        // The level is looked up on each call, not at installation, so the hook follows level
        // changes.
        LevelInfo* level = LevelFor(setUp.object);
        if (!level) throw std::runtime_error("no current level to set the fragment up on");
        SetUpFragment(setUp, *level);
    });
    // Fragments made ahead get what the set-up adds before they are handed out.
    engine::SetFragmentShellSetUp(engine, [](engine::Object& fragment) {
        if (!fragment.GetComponent<FragmentRest>()) fragment.AddComponent<FragmentRest>();
    });
}

}  // namespace game
