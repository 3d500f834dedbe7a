/*
 * Declares the game's content rules as constants at namespace scope, one per scene or component
 * type, and shares the wave entry rule as a function. Each check walks its component with a
 * FieldReader, pushing field names and indices as it descends, so that a failure is reported with
 * its path, such as EnemiesInformation, 2, SpawnPoints, 0.
 */
#include "game/flow/content_checks.h"

#include <string>

#include "engine/content/component_checks.h"
#include "engine/content/scene_requirements.h"
#include "game/analytics/custom_analtyics.h"
#include "game/flow/dont_destroy_on_load_manager.h"
#include "game/flow/game_keys.h"
#include "game/flow/game_manager.h"
#include "game/flow/loading.h"
#include "game/flow/player_manager.h"
#include "game/flow/update_manager.h"
#include "game/interface/game_currency_handler.h"
#include "game/interface/sounds_manager.h"
#include "game/interface/ui_manager.h"
#include "game/levels/enemy_manager.h"
#include "game/levels/level_manager.h"
#include "game/weapons/arrows_manager.h"
#include "game/weapons/nuke_manager.h"
#include "game/weapons/sword_manager.h"
#include "game/weapons/swtich_weapon_manager.h"

namespace game {
namespace {

// The gameplay scene's managers: the code reaches each through its class-wide instance, which it
// registers as it wakes, and the game flow goes back through "LoadingScene" after every play.
const engine::RequiredInScene<GameKeys, UpdateManager, CustomAnaltyics, UIManager, GameCurrencyHandler,
                              GameManager, SwtichWeaponManager, EnemyManager, SoundsManager, LevelManager,
                              PlayerManager, DontDestoryOnLoadManager, ArrowsManager, SwordManager,
                              NukeManager>
    kGameplay("Gameplay", {"LoadingScene"});
// The scene between two plays loads the next one.
const engine::RequiredInScene<Loading> kLoadingScene("LoadingScene");

// The name is pushed just for the failure, since a scene that resolves returns first.
const engine::ComponentCheck<Loading> kLoading([](const Loading& l, engine::FieldReader& r) {
    if (r.HasScene(l.SceneToLoad)) return;
    r.Push("SceneToLoad");
    r.Fail("names no scene of the content folder ('" + l.SceneToLoad + "')");
});

const engine::ComponentCheck<LevelManager> kLevels([](const LevelManager& m, engine::FieldReader& r) {
    r.Push("Levels");
    if (m.Levels.empty()) r.Fail("expected at least one level template");
    // Each slot is tested, not just the list's size, because a list of the right length can still
    // hold an unset reference.
    for (size_t i = 0; i < m.Levels.size(); ++i)
        if (!m.Levels[i]) {
            r.Push(std::to_string(i));
            r.Fail("expected a level template");
        }
    r.Pop();
});

// The index is pushed around the shared check, which knows nothing of the entry's place in the
// table. Each Push here is matched by a Pop so that the next entry starts from the same path.
const engine::ComponentCheck<LevelInfo> kWaves([](const LevelInfo& level, engine::FieldReader& r) {
    r.Push("EnemiesInformation");
    for (size_t i = 0; i < level.EnemiesInformation.size(); ++i) {
        r.Push(std::to_string(i));
        CheckWaveEntry(level.EnemiesInformation[i], r);
        r.Pop();
    }
    r.Pop();
});

// Each of the first `enemies` entries of `list` is set.
void CheckOnePerEnemy(const std::vector<engine::Ref<engine::Object>>& list, size_t enemies, const char* field,
                      const char* what, engine::FieldReader& r) {
    r.Push(field);
    // The loop below indexes list up to enemies, so this test must come first, and the code relies
    // on Fail not returning. Two spawn points for three enemies fail here; a list longer than
    // needed passes, and its extra entries are not looked at.
    if (list.size() < enemies)
        r.Fail(std::to_string(list.size()) + " " + what + "s for " + std::to_string(enemies) +
               " enemies (each enemy needs its own)");
    for (size_t i = 0; i < enemies; ++i)
        if (!list[i]) {
            r.Push(std::to_string(i));
            r.Fail(std::string("expected the ") + what + " of enemy " + std::to_string(i));
        }
    r.Pop();
}

}  // namespace

// The number of Enemies sets how long the two parallel lists must be: enemy i uses entry i of
// both.
void CheckWaveEntry(const LevelInfo::EnemyWaveClass& entry, engine::FieldReader& r) {
    const size_t enemies = entry.Enemies.size();
    CheckOnePerEnemy(entry.SpawnPoints, enemies, "SpawnPoints", "spawn point", r);
    CheckOnePerEnemy(entry.Directions, enemies, "Directions", "destination marker", r);
    // An entry without enemies skips this test, which also keeps enemies - 1 from wrapping below
    // zero. The sign is tested before the cast, as a negative count would turn into a huge size_t.
    // With three enemies, 0 to 2 pass and 3 fails.
    if (enemies > 0 &&
        (entry.SendEnemiesCount < 0 || static_cast<size_t>(entry.SendEnemiesCount) >= enemies)) {
        r.Push("SendEnemiesCount");
        r.Fail("expected 0 to " + std::to_string(enemies - 1) + " (the entry's next enemy to send)");
    }
}

}  // namespace game
