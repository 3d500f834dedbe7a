#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/fracture/fracture.h"
#include "engine/media/particle_effect.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "game/analytics/run_summary.h"
#include "game/environment/water_handler.h"
#include "game/environment/water_trigger.h"
#include "game/levels/level_manager.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace {

// The houses of the authored levels against their water: a house stands on ground at load, and a
// house over the water stands on breakable ground pieces whose demolition leaves nothing but water
// under it, so it drops in and splashes together with the pieces' fragments.
class HousesAndWater : public testing_support::GameplaySceneFixture {
  protected:
    HousesAndWater() { engine.services().Set(summary); }

    struct Footprint {
        glm::vec2 min, max;
        float top;
        bool Covers(glm::vec3 p) const { return p.x > min.x && p.x < max.x && p.z > min.y && p.z < max.y; }
    };

    void PlayLevel(size_t level) {
        engine.services().Set(
            std::make_shared<game::LevelChoice>(game::LevelChoice{static_cast<int>(level)}));
        Retry();
        SetAsideTheLevelsEnemies();
    }
    std::vector<Footprint> WaterFootprints() const {
        std::vector<Footprint> out;
        for (game::WaterTrigger* water : engine.FindAll<game::WaterTrigger>()) {
            const glm::vec3 c = water->transform().position();
            const glm::vec3 half = water->transform().lossyScale() / 2.0f;
            out.push_back({{c.x - half.x, c.z - half.z}, {c.x + half.x, c.z + half.z}, c.y + half.y});
        }
        return out;
    }
    // The walls of every house of the level (the piece a structure's probe casts from).
    std::vector<engine::Object*> HouseWalls() const {
        std::vector<engine::Object*> out;
        for (engine::BoxCollider* box : engine.FindAll<engine::BoxCollider>()) {
            engine::Object& o = box->object();
            if (o.name == "Walls" && o.activeInHierarchy()) out.push_back(&o);
        }
        return out;
    }
    // The first collider straight below the piece, as a standing structure looks for water: an
    // unlimited ray from its position against every layer but the indicators, trigger volumes
    // included. The ray starts inside the piece, which it does not meet.
    std::optional<engine::RaycastHit> Probe(const engine::Object& piece) {
        uint32_t mask = engine::kAllLayers;
        if (const int indicator = engine.layers().NameToLayer("Indicator"); indicator >= 0)
            mask &= ~(1u << indicator);
        auto hit = engine.physics().Raycast(piece.transform().position(), {0, -1, 0},
                                            std::numeric_limits<float>::infinity(), mask, true);
        EXPECT_FALSE(hit && &hit->collider->object() == &piece) << "the probe meets its own piece";
        return hit;
    }
    int64_t Splashes() const {
        return summary->ToJson(engine.time().now)["totals"].value("splashes", int64_t{0});
    }

    std::shared_ptr<game::RunSummary> summary = std::make_shared<game::RunSummary>();
};

TEST_F(HousesAndWater, EveryHouseStandsOnSomethingOtherThanWaterAtLoad) {
    StartGame();
    const size_t levels = Only<game::LevelManager>().Levels.size();
    for (size_t level = 0; level < levels; ++level) {
        PlayLevel(level);
        for (engine::Object* walls : HouseWalls()) {
            SCOPED_TRACE(Level().LevelName + ": " + walls->Path());
            const auto hit = Probe(*walls);
            ASSERT_TRUE(hit.has_value()) << "nothing under the house";
            EXPECT_NE(hit->collider->object().tag, "Water") << "it would drop as the level starts";
        }
    }
}

TEST_F(HousesAndWater, AHouseOverWaterDropsInOnceTheGroundUnderItIsDemolishedAndSplashes) {
    StartGame();
    const size_t levels = Only<game::LevelManager>().Levels.size();
    int levelsWithAHouseOverWater = 0;
    for (size_t level = 0; level < levels; ++level) {
        PlayLevel(level);
        const std::vector<Footprint> waters = WaterFootprints();
        bool any = false;
        for (engine::Object* walls : HouseWalls()) {
            const glm::vec3 start = walls->transform().position();
            const Footprint* water = nullptr;
            for (const Footprint& f : waters)
                if (f.Covers(start)) water = &f;
            if (!water) continue;
            any = true;
            SCOPED_TRACE(Level().LevelName + ": " + walls->Path());
            game::WaterHandler& handler = Only<game::WaterHandler>();

            // Break whatever breakable ground the probe meets until it meets the water; the
            // fragments fall away under the house.
            const int64_t splashesBefore = Splashes();
            std::vector<engine::Object*> fragments;
            int demolished = 0;
            ASSERT_TRUE(RunUntil(
                [&] {
                    const auto hit = Probe(*walls);
                    if (!hit) return false;
                    engine::Object& below = hit->collider->object();
                    if (below.tag == "Water") return true;
                    engine::Fracture* fracture = below.GetComponent<engine::Fracture>();
                    if (fracture && !fracture->isFragment() && !fracture->demolished()) {
                        EXPECT_EQ(below.tag, "Ground") << below.Path() << " is not a ground piece";
                        const std::vector<engine::Object*> made = fracture->Demolish();
                        EXPECT_FALSE(made.empty()) << below.Path() << " did not break";
                        fragments.insert(fragments.end(), made.begin(), made.end());
                        demolished += 1;
                    }
                    return false;
                },
                3.0))
                << "the ray under the house never reached the water";
            EXPECT_GE(demolished, 1) << "the house stood on no breakable ground";

            // With nothing but water under it, the house lets go by itself and falls in after its
            // fragments; each of them and the house splash.
            ASSERT_TRUE(RunUntil(
                [&] {
                    for (engine::Object* f : fragments)
                        if (f->transform().position().y > water->top - 0.5f) return false;
                    return walls->transform().position().y < water->top;
                },
                5.0))
                << "the house or a fragment stayed above the water";
            RunFor(0.2);
            EXPECT_GE(Splashes() - splashesBefore, static_cast<int64_t>(fragments.size()) + 1)
                << fragments.size() << " fragments and the house fell in";
            bool splashAtTheHouse = false;
            for (const auto& splash : handler.splashes()) {
                const glm::vec3 at = splash->transform().position();
                splashAtTheHouse |= std::abs(at.y - water->top) < 0.01f &&
                                    std::abs(at.x - start.x) < walls->transform().lossyScale().x &&
                                    std::abs(at.z - start.z) < walls->transform().lossyScale().z;
            }
            EXPECT_TRUE(splashAtTheHouse) << "no splash where the house went in";
        }
        levelsWithAHouseOverWater += any;
    }
    EXPECT_GE(levelsWithAHouseOverWater, 2);
    EXPECT_EQ(engine.failureCount(), 0u);
}

}  // namespace
