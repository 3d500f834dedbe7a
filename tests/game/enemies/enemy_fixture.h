#pragma once
// Enemies on the authored gameplay scene: the real catalogue, templates, batched updates and the
// first level's ground, with the level's own wave set aside so each test places its own enemies.
#include <glm/glm.hpp>

#include "engine/physics/collider.h"
#include "game/enemies/enemy_unarmored.h"
#include "game/flow/update_manager.h"
#include "game/levels/enemy_manager.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace enemy_test {

using State = game::GameManager::GameState;

class EnemyFixture : public testing_support::GameplaySceneFixture {
  protected:
    void SetUp() override {
        OpenGameplay();
        SetAsideTheLevelsEnemies();
        game = &Game();
        level = &Level();
        level->totalkillcount = 1000;  // no level completion in the way
        updates = game::UpdateManager::instance();
        catalogue = &Only<game::EnemyManager>();
        ASSERT_EQ(updates->enemyCount(), 0u);
    }

    engine::Ref<game::EnemyController> Prefab(const char* id) {
        return engine::Ref<game::EnemyController>(content.Template(id).GetComponent<game::EnemyController>());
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

    static float Yaw(const game::EnemyController& e) { return e.transform().eulerAngles().y; }

    game::GameManager* game = nullptr;
    game::LevelInfo* level = nullptr;
    game::UpdateManager* updates = nullptr;
    game::EnemyManager* catalogue = nullptr;
};

}  // namespace enemy_test
