#include "frontend/autoplay_driver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/ui_input.h"
#include "game/enemies/enemy_controller.h"
#include "game/flow/game_manager.h"
#include "game/flow/player_manager.h"
#include "game/player/lauch_point.h"
#include "game/player/player_camera.h"
#include "game/player/player_controller.h"
#include "game/weapons/weapon.h"

namespace frontend {
namespace {

constexpr double kTapEvery = 0.5;
// Reach of a group for the area weapons: the sword's slam and waves, the nuke's blast.
constexpr float kSwordGroup = 12.0f;
constexpr float kNukeGroup = 25.0f;

float YawOf(glm::vec3 v) {
    return glm::degrees(std::atan2(v.x, v.z));
}

float WrapDegrees(float d) {
    while (d > 180.0f) d -= 360.0f;
    while (d < -180.0f) d += 360.0f;
    return d;
}

float FlatDistance(glm::vec3 a, glm::vec3 b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// An archer or spear thrower, that is, an enemy that shoots back.
bool Shoots(const game::EnemyController& e) {
    return e.MyType.IsEnemyArcher() || e.MyType.IsEnemySpear();
}

bool Live(const game::EnemyController& e) {
    return !e.dead && e.object().activeInHierarchy();
}

// The middle of the densest group of live enemies: the enemy with the most others within
// `radius` (nearer the player on a tie), and the mean of that group.
std::optional<glm::vec3> DensestGroup(const std::vector<game::EnemyController*>& live, glm::vec3 origin,
                                      float radius) {
    std::optional<glm::vec3> best;
    size_t bestCount = 0;
    float bestDistance = std::numeric_limits<float>::max();
    for (const game::EnemyController* a : live) {
        const glm::vec3 pa = a->transform().position();
        glm::vec3 sum(0.0f);
        size_t count = 0;
        for (const game::EnemyController* b : live) {
            const glm::vec3 pb = b->transform().position();
            if (FlatDistance(pa, pb) <= radius) sum += pb, ++count;
        }
        const float d = FlatDistance(pa, origin);
        if (count > bestCount || (count == bestCount && d < bestDistance)) {
            best = sum / static_cast<float>(count);
            bestCount = count;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace

void AutoplayDriver::Poll(engine::InputFrame& frame) {
    const game::GameManager* game = game::GameManager::instance;
    const double now = engine_.time().now;
    if (!game || now < startAfter_) return;
    const int state = static_cast<int>(game->gamestate);
    if (state != state_) {
        state_ = state;
        stateSince_ = now;
    }
    switch (game->gamestate) {
        case game::GameManager::GameState::MainMenu:
            // Tap until play starts (the start input opens a second after the scene loads).
            if (now - lastTap_ >= kTapEvery) {
                frame.keysDown.insert('D');
                lastTap_ = now;
            }
            break;
        case game::GameManager::GameState::GamePlay:
            if (mode_ == Mode::Aim) Aim(frame);
            break;
        case game::GameManager::GameState::LevelComplete:
            TapButton("LevelComplete/Next");
            break;
        case game::GameManager::GameState::GameOver:
            TapButton("GameOver/Retry");
            break;
    }
}

void AutoplayDriver::TapButton(const char* name) {
    const double now = engine_.time().now;
    if (now - stateSince_ < 1.0 || now - lastTap_ < 2.0) return;
    lastTap_ = now;
    engine::PressButton(engine_, name, screen_);
}

game::EnemyController* AutoplayDriver::Threat(glm::vec3 origin) {
    game::EnemyController* kept = target_.Get();
    if (kept && !Live(*kept)) kept = nullptr;
    // The nearest shooter, or else the nearest enemy; a kept target gives way only to a shooter.
    game::EnemyController* nearest = nullptr;
    game::EnemyController* nearestShooter = nullptr;
    float best = std::numeric_limits<float>::max(), bestShooter = best;
    for (game::EnemyController* e : engine_.FindAll<game::EnemyController>()) {
        if (!Live(*e)) continue;
        const float d = FlatDistance(e->transform().position(), origin);
        if (d < best) best = d, nearest = e;
        if (Shoots(*e) && d < bestShooter) bestShooter = d, nearestShooter = e;
    }
    game::EnemyController* target = nearestShooter ? nearestShooter : nearest;
    if (kept && (Shoots(*kept) || !nearestShooter)) target = kept;
    // A new target, or one not followed last frame (an area weapon was up), starts its estimate
    // afresh.
    const uint64_t frame = engine_.time().frame;
    if (target && (target != target_.Get() || trackedFrame_ + 1 != frame)) {
        target_ = target;
        lastTargetPosition_ = target->transform().position();
        targetVelocity_ = glm::vec3(0.0f);
    }
    trackedFrame_ = frame;
    return target;
}

void AutoplayDriver::Aim(engine::InputFrame& frame) {
    const auto launchers = engine_.FindAll<game::LauchPoint>();
    const auto cameras = engine_.FindAll<game::PlayerCamera>();
    if (launchers.empty() || cameras.empty()) return;
    const game::LauchPoint& launcher = *launchers.front();
    const game::PlayerCamera& camera = *cameras.front();
    const engine::Object* cross = launcher.crossHair();
    const glm::vec3 origin = launcher.transform().position();
    if (!cross) return;

    glm::vec3 aimAt;
    const game::PlayerController* player = nullptr;
    if (const game::PlayerManager* players = game::PlayerManager::instance)
        player = players->CurrentPlayer.Get();
    const game::Weapon::Weapon_ up = player ? player->SelectedWeapon : game::Weapon::Arrow;
    if (up == game::Weapon::Sword || up == game::Weapon::Nuke) {
        // Blows that strike an area go where they catch the most.
        std::vector<game::EnemyController*> live;
        for (game::EnemyController* e : engine_.FindAll<game::EnemyController>())
            if (Live(*e)) live.push_back(e);
        const auto group = DensestGroup(live, origin, up == game::Weapon::Nuke ? kNukeGroup : kSwordGroup);
        if (!group) return;
        aimAt = *group;
    } else {
        // Lead the target by the projectiles' rough flight time.
        game::EnemyController* target = Threat(origin);
        if (!target) return;
        const glm::vec3 now = target->transform().position();
        const float dt = std::max(engine_.time().delta, 1e-3f);
        targetVelocity_ = glm::mix(targetVelocity_, (now - lastTargetPosition_) / dt, 0.1f);
        lastTargetPosition_ = now;
        const float flight = FlatDistance(now, origin) / 25.0f;
        aimAt = now + targetVelocity_ * flight;
    }

    // Turn towards the spot and lengthen or shorten the path until it lands there.
    const glm::vec3 landing = cross->transform().position();
    const float yawError = WrapDegrees(YawOf(aimAt - origin) - YawOf(landing - origin));
    const float rangeError = FlatDistance(aimAt, origin) - FlatDistance(landing, origin);
    const float sensitivity = std::max(camera.mouseSensitivity, 1e-3f);
    frame.mouseX += std::clamp(yawError * 0.35f, -6.0f, 6.0f) / sensitivity;
    frame.mouseY += std::clamp(rangeError * 0.08f, -3.0f, 3.0f) / sensitivity;
}

}  // namespace frontend
