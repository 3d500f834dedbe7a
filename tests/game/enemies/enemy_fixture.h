#pragma once
// A play corner for enemies: the real enemy templates, a catalogue, the batched updates and a
// flat ground on the Ground layer, on top of the gameplay fixture's managers.
#include <glm/glm.hpp>

#include "engine/content/content_library.h"
#include "engine/media/material.h"
#include "engine/physics/collider.h"
#include "game/enemies/enemy_unarmored.h"
#include "game/flow/update_manager.h"
#include "game/levels/enemy_manager.h"
#include "tests/game/play_fixture.h"

namespace enemy_test {

using State = game::GameManager::GameState;

class EnemyFixture : public testing_support::PlayFixture {
  protected:
    EnemyFixture() : library(BARRAGE_CONTENT_DIR) {
        engine.SetContent(&library);
        library.ApplyProject(engine.layers());
        updates = &engine.CreateObject("UpdateManager").AddComponent<game::UpdateManager>();
        catalogue = &engine.CreateObject("EnemyManager").AddComponent<game::EnemyManager>();
        catalogue->DeadEnemyMaterial = std::make_shared<engine::Material>();
        catalogue->EnemyUnarmoredPrefab.Prefabs.push_back({Prefab("enemies/unarmored")});
        catalogue->EnemyGaintUnarmoredPrefab.Prefabs.push_back({Prefab("enemies/giant_unarmored")});
        level->totalkillcount = 1000;  // no level completion in the way

        auto& ground = engine.CreateObject("Ground");
        ground.tag = "Ground";
        ground.layer = 8;
        ground.transform().localPosition = {0, -0.5f, 0};
        ground.transform().localScale = {400, 1, 400};
        ground.AddComponent<engine::BoxCollider>();
    }

    engine::Ref<game::EnemyController> Prefab(const char* id) {
        return engine::Ref<game::EnemyController>(library.Template(id).GetComponent<game::EnemyController>());
    }

    // A new enemy from the catalogue, placed and sent as the level sends it.
    game::EnemyUnarmored& Spawn(game::EnemyType::Type kind, glm::vec3 at = {0, 0, 0}, float yaw = 0,
                                bool hide = false) {
        game::EnemyType type;
        type.enemyType = kind;
        type.Hide = hide;
        game::EnemyController* enemy = catalogue->GetEnemyPrefab(type);
        enemy->transform().SetPosition(at);
        enemy->transform().SetEulerAngles({0, yaw, 0});
        enemy->transform().SetParent(&catalogue->transform(), true);
        updates->RegisterSlicedUpdate(enemy);
        level->AddCurrentActiveEnemy(1);
        return static_cast<game::EnemyUnarmored&>(*enemy);
    }

    engine::Object& Marker(const char* name, const char* tag, glm::vec3 at, glm::vec3 size = {1, 1, 1}) {
        auto& o = engine.CreateObject(name);
        o.tag = tag;
        o.transform().localPosition = at;
        o.transform().localScale = size;
        o.AddComponent<engine::BoxCollider>().isTrigger = true;
        return o;
    }

    void RunFor(double seconds) {
        const double until = engine.time().now + seconds;
        while (engine.time().now + 1e-9 < until) engine.RunFrame();
    }

    static float Yaw(const game::EnemyController& e) { return e.transform().eulerAngles().y; }

    engine::ContentLibrary library;
    game::UpdateManager* updates = nullptr;
    game::EnemyManager* catalogue = nullptr;
};

}  // namespace enemy_test
