#pragma once
// The authored gameplay scene with its level's wave set aside, and small breakable pieces built
// far from the level (around x = 300) on a ground of their own: buildings and ground pieces with a
// fracture component and a DamageHandler, arrows from the scene's own pool, and weapon stand-ins
// (trigger volumes tagged "Sword" or "Nuke", water tagged "Water").
#include <functional>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/fracture/fracture.h"
#include "engine/media/renderer.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "game/analytics/run_summary.h"
#include "game/environment/damage_handler.h"
#include "game/levels/level_manager.h"
#include "game/weapons/arrow_info.h"
#include "game/weapons/arrows_manager.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace structures_test {

inline const glm::vec3 kSite{300.0f, 0.0f, 0.0f};

struct PieceSpec {
    glm::vec3 position = kSite + glm::vec3(0.0f, 2.0f, 0.0f);
    glm::vec3 size{4.0f, 4.0f, 4.0f};
    bool ground = false;
    bool ignoreGravity = false;
    bool fracture = true;
    bool collider = true;
    int fragments = 6;
    int32_t hitCount = 0;
};

class StructuresStage : public testing_support::GameplaySceneFixture {
  protected:
    void SetUp() override {
        if (levelChoice >= 0)
            engine.services().Set(std::make_shared<game::LevelChoice>(game::LevelChoice{levelChoice}));
        OpenGameplay();
        SetAsideTheLevelsEnemies();
        summary = &engine.services().Set(std::make_shared<game::RunSummary>());
        // The test site lies outside the level, where pooled arrows would be parked at once.
        engine.physics().ClearActiveBounds();
        // A floor under the test site, so fragments and arrows have somewhere to land.
        engine::Object& floor = engine.CreateObject("Site floor");
        floor.transform().SetPosition(kSite + glm::vec3(0.0f, -5.5f, 0.0f));
        floor.AddComponent<engine::BoxCollider>().size = {60.0f, 1.0f, 60.0f};
    }

    // A breakable piece; `before` may change it before its components wake.
    engine::Object& Piece(const PieceSpec& spec = {},
                          const std::function<void(engine::Object&)>& before = {}) {
        engine::Object& o = engine.CreateObject("Piece " + std::to_string(++pieces));
        o.SetActive(false);
        o.transform().SetPosition(spec.position);
        o.transform().localScale = spec.size;
        o.AddComponent<engine::MeshFilter>().mesh = std::make_shared<engine::Mesh>(engine::Mesh::Box());
        o.AddComponent<engine::MeshRenderer>();
        if (spec.collider) o.AddComponent<engine::BoxCollider>();
        if (spec.fracture) {
            auto& f = o.AddComponent<engine::Fracture>();
            f.fragmentCount = spec.fragments;
            f.seed = 11;
            f.HitCount = spec.hitCount;
        }
        auto& handler = o.AddComponent<game::DamageHandler>();
        handler.Ground = spec.ground;
        handler.IggnoreGravity = spec.ignoreGravity;
        if (before) before(o);
        o.SetActive(true);
        return o;
    }
    static game::DamageHandler& Handler(engine::Object& o) { return *o.GetComponent<game::DamageHandler>(); }
    static bool Demolished(engine::Object& o) {
        const engine::Fracture* f = o.GetComponent<engine::Fracture>();
        return f && f->demolished();
    }

    // A trigger volume with the tag, overlapping `at`; it moves with a kinematic body, as weapons do.
    engine::Object& Volume(const std::string& tag, glm::vec3 at, glm::vec3 size = glm::vec3(1.0f)) {
        engine::Object& o = engine.CreateObject(tag + " volume");
        o.tag = tag;
        o.transform().SetPosition(at);
        auto& body = o.AddComponent<engine::RigidBody>();
        body.isKinematic = true;
        body.useGravity = false;
        auto& box = o.AddComponent<engine::BoxCollider>();
        box.size = size;
        box.isTrigger = true;
        return o;
    }

    // The scene's next pooled arrow, launched from `from` with `velocity` as the stream launches.
    game::ArrowInfo& Shoot(glm::vec3 from, glm::vec3 velocity) {
        game::ArrowInfo& arrow = *game::ArrowsManager::instance->GetArrow();
        arrow.object().SetActive(true);
        arrow.ResetMe();
        arrow.transform().SetPosition(from);
        engine::RigidBody& body = *arrow.rig;
        body.useGravity = true;
        body.isKinematic = false;
        arrow.Allow = true;
        body.SetVelocity(velocity);
        return arrow;
    }
    // An arrow shot straight at the piece's -X face from 3 units off; returns once it is stuck.
    game::ArrowInfo& ShootInto(engine::Object& piece, float height = 0.0f) {
        const glm::vec3 p = piece.transform().position();
        const float face = p.x - piece.transform().lossyScale().x * 0.5f;
        game::ArrowInfo& arrow = Shoot({face - 3.0f, p.y + height, p.z}, {30.0f, 0.0f, 0.0f});
        EXPECT_TRUE(RunUntil([&] { return !arrow.Allow; }, 1.0)) << "the arrow never hit the piece";
        return arrow;
    }

    int64_t Counted(const char* counter) {
        const nlohmann::json totals = summary->ToJson(engine.time().now)["totals"];
        return totals.contains(counter) ? totals[counter].get<int64_t>() : 0;
    }

    // The level to open by its index in the level list; < 0: the one the store says.
    int levelChoice = -1;
    game::RunSummary* summary = nullptr;
    int pieces = 0;
};

}  // namespace structures_test
