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
#include "game/levels/level_info.h"
#include "game/levels/level_manager.h"
#include "game/player/lauch_point.h"
#include "game/player/player_camera.h"
#include "game/player/player_controller.h"
#include "game/weapons/swtich_weapon_manager.h"

namespace frontend {
namespace {

constexpr double kTapEvery = 0.5;
// A player looks at the shop this long before the first tap on it, so the tutorial has lifted its
// button by then.
constexpr double kLookAtShop = 0.5;
// Weapons that hit an area are aimed at the middle of the biggest group within their reach: the
// sword's slam and side waves, and a little inside the nuke's killer volume.
constexpr float kSwordReach = 12.0f;
constexpr float kNukeReach = 40.0f;
// A player turns to where the next weapon hits best this long before its turn.
constexpr float kLeadIn = 0.75f;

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

// The reach of a weapon that hits an area; nothing for the ones aimed at one enemy.
std::optional<float> GroupReach(game::Weapon::Weapon_ w) {
    if (w == game::Weapon::Nuke) return kNukeReach;
    if (w == game::Weapon::Sword) return kSwordReach;
    return std::nullopt;
}

// The weapon on show, or the one the timer is about to hand over to, as the loadout panel shows.
std::optional<game::Weapon::Weapon_> WeaponToAimFor(const engine::Engine& engine) {
    const game::SwtichWeaponManager* switcher = game::SwtichWeaponManager::instance;
    if (switcher && switcher->started() && !switcher->CurrentWeapons.Weapons.empty() &&
        switcher->timeLeft() < kLeadIn) {
        const auto& loadout = switcher->CurrentWeapons.Weapons;
        const game::LevelInfo* level =
            game::LevelManager::instance ? game::LevelManager::instance->CurrentLevel.Get() : nullptr;
        // Extra time restarts the first entry each period.
        const size_t next = level && level->ExtraTime
                                ? 0
                                : static_cast<size_t>(switcher->currentIndex() + 1) % loadout.size();
        return loadout[next];
    }
    const auto players = engine.Each<game::PlayerController>();
    if (players.empty()) return std::nullopt;
    return (*players.begin())->SelectedWeapon;
}

bool Live(const game::EnemyController& e) {
    return !e.dead && e.object().activeInHierarchy();
}

// An archer or spear thrower, that is, an enemy that shoots back.
bool Shoots(const game::EnemyController& e) {
    return e.MyType.IsEnemyArcher() || e.MyType.IsEnemySpear();
}

// The centre of the live enemies around the one with the most live neighbours within `reach`
// (the one nearer the player on a tie).
std::optional<glm::vec3> BiggestGroup(const engine::ComponentsOf<game::EnemyController>& enemies,
                                      glm::vec3 origin, float reach) {
    size_t best = 0;
    float bestDistance = std::numeric_limits<float>::max();
    std::optional<glm::vec3> centre;
    for (const game::EnemyController* e : enemies) {
        if (!Live(*e)) continue;
        const glm::vec3 at = e->transform().position();
        glm::vec3 sum(0.0f);
        size_t count = 0;
        for (const game::EnemyController* o : enemies) {
            if (!Live(*o) || FlatDistance(o->transform().position(), at) > reach) continue;
            sum += o->transform().position();
            ++count;
        }
        const float d = FlatDistance(at, origin);
        if (count > best || (count == best && d < bestDistance)) {
            best = count;
            bestDistance = d;
            centre = sum / static_cast<float>(count);
        }
    }
    return centre;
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
        shopper_.Begin();
    }
    switch (game->gamestate) {
        case game::GameManager::GameState::MainMenu:
            // Shop first, then tap until play starts (the start input opens a second after the
            // scene loads). A tap on the shop is never also the start.
            if (now - lastTap_ < kTapEvery) break;
            if (mode_ == Mode::Aim && shopper_.Open() && now - stateSince_ < kLookAtShop) break;
            lastTap_ = now;
            if (mode_ != Mode::Aim || !shopper_.TapNext()) frame.keysDown.insert('D');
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
    for (game::EnemyController* e : engine_.Each<game::EnemyController>()) {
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
    // Read from the index, without making a list each frame.
    const auto launchers = engine_.Each<game::LauchPoint>();
    const auto cameras = engine_.Each<game::PlayerCamera>();
    if (launchers.empty() || cameras.empty()) return;
    const game::LauchPoint& launcher = **launchers.begin();
    const game::PlayerCamera& camera = **cameras.begin();
    const engine::Object* cross = launcher.crossHair();
    const glm::vec3 origin = launcher.transform().position();
    if (!cross) return;
    const glm::vec3 landing = cross->transform().position();

    // The weapon on show (or next) decides: an area weapon goes to the biggest group, the others
    // to the nearest threat.
    const std::optional<game::Weapon::Weapon_> weapon = WeaponToAimFor(engine_);
    if (const std::optional<float> reach = weapon ? GroupReach(*weapon) : std::nullopt) {
        if (const auto group = BiggestGroup(engine_.Each<game::EnemyController>(), origin, *reach))
            Steer(frame, camera, origin, *group, landing);
        return;
    }

    // Lead the target by the projectiles' rough flight time.
    game::EnemyController* target = Threat(origin);
    if (!target) return;
    const glm::vec3 now = target->transform().position();
    const float dt = std::max(engine_.time().delta, 1e-3f);
    targetVelocity_ = glm::mix(targetVelocity_, (now - lastTargetPosition_) / dt, 0.1f);
    lastTargetPosition_ = now;
    const float flight = FlatDistance(now, origin) / 25.0f;
    Steer(frame, camera, origin, now + targetVelocity_ * flight, landing);
}

void AutoplayDriver::Steer(engine::InputFrame& frame, const game::PlayerCamera& camera, glm::vec3 origin,
                           glm::vec3 aimAt, glm::vec3 landing) {
    const float yawError = WrapDegrees(YawOf(aimAt - origin) - YawOf(landing - origin));
    const float rangeError = FlatDistance(aimAt, origin) - FlatDistance(landing, origin);
    const float sensitivity = std::max(camera.mouseSensitivity, 1e-3f);
    frame.mouseX += std::clamp(yawError * 0.35f, -6.0f, 6.0f) / sensitivity;
    frame.mouseY += std::clamp(rangeError * 0.08f, -3.0f, 3.0f) / sensitivity;
}

}  // namespace frontend
