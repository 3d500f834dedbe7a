// One frame of play with both streaming weapons at full load: all 1000 pooled arrows and all 1000
// pooled grenades in flight over 60 walking enemies, every object built from the authored
// templates. The arrow stream goes on taking the oldest arrow each frame and the grenade stream
// throws, lights and bursts a grenade every 0.35 s, so the figure includes bursts. Reports
// milliseconds per frame and the heap allocations per frame (the whole frame, and the batched
// update pass alone), counted by the replaced global operator new below.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>

#include <benchmark/benchmark.h>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/media/camera.h"
#include "engine/media/material.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/store/memory_store.h"
#include "game/enemies/enemy_controller.h"
#include "game/flow/game_keys.h"
#include "game/flow/game_manager.h"
#include "game/flow/player_manager.h"
#include "game/flow/update_manager.h"
#include "game/levels/enemy_manager.h"
#include "game/levels/enemy_type.h"
#include "game/levels/level_info.h"
#include "game/levels/level_manager.h"
#include "game/player/lauch_point.h"
#include "game/player/player_controller.h"
#include "game/weapons/arrow_info.h"
#include "game/weapons/arrows_manager.h"
#include "game/weapons/grenade_info.h"
#include "game/weapons/grenade_manager.h"

#include "allocation_counter.h"

namespace {

// Frame calls run in creation order: one probe made just before the update manager and one just
// after bracket its pass.
class PassProbe : public engine::Component {
  public:
    bool begin = false;
    uint64_t* mark = nullptr;
    uint64_t* total = nullptr;
    void Frame() override {
        const uint64_t now = gNew.load(std::memory_order_relaxed);
        if (begin)
            *mark = now;
        else
            *total += now - *mark;
    }
};

struct Play {
    Play(int grenadeCount, int enemyCount) : content(BARRAGE_CONTENT_DIR) {
        engine.SetStore(&store);
        engine.SetContent(&content);
        content.ApplyProject(engine.layers());
        engine.CreateObject("GameKeys").AddComponent<game::GameKeys>();
        auto& begin = engine.CreateObject("ProbeBegin").AddComponent<PassProbe>();
        begin.begin = true;
        begin.mark = &mark;
        updates = &engine.CreateObject("UpdateManager").AddComponent<game::UpdateManager>();
        auto& end = engine.CreateObject("ProbeEnd").AddComponent<PassProbe>();
        end.mark = &mark;
        end.total = &passAllocations;

        engine::Object& ground = engine.CreateObject("Ground");
        ground.tag = "Ground";
        ground.layer = 8;
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.transform().localScale = {1000, 1, 1000};
        ground.AddComponent<engine::BoxCollider>();

        // The level is only read (its counters); kept inactive like the weapon tests' stage.
        engine::Object& levelsObject = engine.CreateObject("Levels");
        levelsObject.SetActive(false);
        auto& levels = levelsObject.AddComponent<game::LevelManager>();
        engine::Object& levelObject = engine.CreateObject("Level");
        levelObject.SetActive(false);
        level = &levelObject.AddComponent<game::LevelInfo>();
        levels.CurrentLevel = level;
        game::LevelManager::instance = &levels;

        // High above the level, so every arrow and grenade stays in the air for the whole run.
        engine::Object& camera = engine.CreateObject("Camera");
        camera.transform().SetPosition({0, 3000, 0});
        auto& cam = camera.AddComponent<engine::Camera>();
        engine::Object& launch = engine.CreateObject("Launch", &camera);
        launch.transform().SetEulerAngles({-20, 0, 0});
        engine::Object& lpObject = engine.CreateObject("LaunchPoint", &camera);
        lpObject.SetActive(false);
        auto& lp = lpObject.AddComponent<game::LauchPoint>();
        lp.launchPoints.push_back(&launch);
        // Kept inactive: the launches only need it to exist, and it has no interface to update.
        engine::Object& playerObject = engine.CreateObject("Player");
        playerObject.SetActive(false);
        player = &playerObject.AddComponent<game::PlayerController>();
        player->LaunchPoint_ = &lp;
        engine.CreateObject("PlayerManager").AddComponent<game::PlayerManager>().CurrentPlayer = player;
        auto& gm = engine.CreateObject("GameManager").AddComponent<game::GameManager>();
        gm.camera_ = &cam;
        gm.SetGamePlayState();

        engine::Object& pooled = engine.CreateObject("Pooled");
        pooled.SetActive(false);
        arrows = &pooled.AddComponent<game::ArrowsManager>();
        arrows->ArrowPrefab = content.Template("weapons/arrow").GetComponent<game::ArrowInfo>();
        arrows->ArrowRange = 40.0f;
        grenades = &pooled.AddComponent<game::GrenadeManager>();
        grenades->GrenadePrefab = content.Template("weapons/grenade").GetComponent<game::GrenadeInfo>();
        grenades->GrenadeRange = 40.0f;
        pooled.SetActive(true);

        auto& catalogue = engine.CreateObject("EnemyManager").AddComponent<game::EnemyManager>();
        catalogue.DeadEnemyMaterial = std::make_shared<engine::Material>();
        catalogue.EnemyUnarmoredPrefab.Prefabs.push_back(
            {content.Template("enemies/unarmored").GetComponent<game::EnemyController>()});
        for (int i = 0; i < enemyCount; ++i) {
            game::EnemyType type;
            type.enemyType = game::EnemyType::Type::EnemyUnarmored;
            game::EnemyController* enemy = catalogue.GetEnemyPrefab(type);
            enemy->transform().SetPosition(
                {float(i % 10) * 4.0f - 20.0f, 0.0f, 30.0f + float(i / 10) * 4.0f});
            enemy->transform().SetParent(&catalogue.transform(), true);
            enemy->enemyspeed = 1.5f;
            updates->RegisterSlicedUpdate(enemy);
        }

        // Fill the sky the way the arrow stream does it, one arrow and one grenade a frame, so 1000
        // frames put all of them up, spread along their paths; then the grenade stream takes over.
        arrows->ArrowLaunch(player);
        for (int i = 0; i < game::GrenadeManager::kPoolSize; ++i) {
            if (i < grenadeCount) grenades->Throw(*player, i > 0);
            engine.RunFrame();
        }
        if (grenadeCount > 0) grenades->GrenadeLaunch(player);
        engine.RunFrame();
    }
    ~Play() {
        if (game::LevelManager::instance && game::LevelManager::instance->CurrentLevel.Get() == level)
            game::LevelManager::instance = nullptr;
    }

    size_t InFlight() const {
        size_t n = 0;
        for (const auto& a : arrows->Arrows) n += a->Allow && a->object().activeSelf();
        for (const auto& g : grenades->Grenades) n += g->Allow && g->object().activeSelf();
        return n;
    }

    engine::MemoryStore store;
    engine::ContentLibrary content;
    engine::Engine engine;
    game::UpdateManager* updates = nullptr;
    game::LevelInfo* level = nullptr;
    game::PlayerController* player = nullptr;
    game::ArrowsManager* arrows = nullptr;
    game::GrenadeManager* grenades = nullptr;
    uint64_t mark = 0;
    uint64_t passAllocations = 0;
};

void BM_WeaponsFrame(benchmark::State& state) {
    Play play(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const size_t inFlight = play.InFlight();
    play.passAllocations = 0;
    const uint64_t allBefore = gNew.load();
    uint64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        play.engine.RunFrame();
        ++frames;
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    const double n = static_cast<double>(frames);
    state.counters["weapons_in_flight"] = static_cast<double>(inFlight);
    state.counters["enemies"] = static_cast<double>(play.updates->enemyCount());
    state.counters["ms_per_frame"] = elapsed.count() / n;
    state.counters["frame_allocs_per_frame"] = static_cast<double>(gNew.load() - allBefore) / n;
    state.counters["batch_pass_allocs_per_frame"] = static_cast<double>(play.passAllocations) / n;
}
// Fixed iterations keep the run inside the weapons' flight time.
// Arguments: grenades, enemies. The first is the frame asked for; the others show the grenades' and
// the enemies' shares of it.
BENCHMARK(BM_WeaponsFrame)
    ->ArgNames({"grenades", "enemies"})
    ->Args({1000, 60})
    ->Args({0, 60})
    ->Args({1000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
