/*
 * Builds the stage in two steps, so that a test can change the store or set its own nuke prefab in
 * between. SetUp makes the surroundings and puts the game into play; BuildManagers fills in the
 * weapon managers on inactive objects and then switches these on. After that a test moves game
 * time with RunFor or single frames and reads the managers through the fixture's pointers. The
 * engine owns the scene objects and the fixture owns the prefabs, while the level manager is
 * shared through a static instance that TearDown clears.
 */
#pragma once
// A small gameplay stage for the weapon tests: store, keys, game manager in play, update manager,
// the player with its launch point and aim path, the camera, a level, and the weapon managers built
// from small prefabs made in code.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/media/audio_clip.h"
#include "engine/media/audio_source.h"
#include "engine/media/camera.h"
#include "engine/media/line_renderer.h"
#include "engine/media/particle_effect.h"
#include "engine/media/renderer.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/store/memory_store.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/flow/game_keys.h"
#include "game/flow/game_manager.h"
#include "game/flow/player_manager.h"
#include "game/flow/update_manager.h"
#include "game/interface/sounds_manager.h"
#include "game/interface/ui_manager.h"
#include "game/levels/level_info.h"
#include "game/levels/level_manager.h"
#include "game/player/lauch_point.h"
#include "game/player/player_controller.h"
#include "game/weapons/arrow_info.h"
#include "game/weapons/arrows_manager.h"
#include "game/weapons/grenade_detonate_trigger.h"
#include "game/weapons/grenade_info.h"
#include "game/weapons/grenade_manager.h"
#include "game/weapons/nuke_info.h"
#include "game/weapons/nuke_manager.h"
#include "game/weapons/sword_effect_trigger.h"
#include "game/weapons/sword_info.h"
#include "game/weapons/sword_manager.h"
#include "game/weapons/swtich_weapon_manager.h"

namespace weapons_test {

// Height of the level's ground, 2 units below the launch point, which sits at y = 5 - 1 = 4.
inline constexpr float kGround = 2.0f;

class WeaponsStage : public ::testing::Test {
  protected:
    // Builds everything but the weapon managers; call BuildManagers() (after touching the store,
    // if a test needs other stored values) to wake them.
    void SetUp() override {
        // The store comes first, because a component added to an active object wakes at once and
        // may read it.
        engine.SetStore(&store);
        keys = &engine.CreateObject("GameKeys").AddComponent<game::GameKeys>();
        updates = &engine.CreateObject("UpdateManager").AddComponent<game::UpdateManager>();

        engine::Object& ui = engine.CreateObject("UI");
        auto& uiManager = ui.AddComponent<game::UIManager>();
        uiManager.GamePlayProgressBarBackGroundImage =
            &engine.CreateObject("HealthBack", &ui).AddComponent<engine::Image>();
        uiManager.GamePlayPlayerHealthBar =
            &engine.CreateObject("HealthBar", &ui).AddComponent<engine::Image>();
        uiManager.GamePlayPlayerHealthDamageShowImage =
            &engine.CreateObject("Damage", &ui).AddComponent<engine::Image>();
        loadoutPanel = &engine.CreateObject("Loadout", &ui);
        uiManager.CurrentSelectedWeaponDialogue = loadoutPanel;

        // The camera looks along +Z from (0, 5, 0); the launch point sits on it.
        camera = &engine.CreateObject("Camera");
        camera->transform().localPosition = {0, 5, 0};
        auto& cam = camera->AddComponent<engine::Camera>();
        launch = &engine.CreateObject("Launch", camera);
        // Under the unrotated camera this is (0, 4, 1) in the world, the point where SetPath
        // starts its line.
        launch->transform().localPosition = {0, -1, 1};
        // The turn sets the aim apart from the camera's +Z, so a shot that took the camera's
        // direction would fail AlongTheAim.
        launch->transform().SetEulerAngles({-10, 30, 0});

        // The launch point is kept inactive: its own prediction is not under test here.
        engine::Object& lpObject = engine.CreateObject("LaunchPoint", camera);
        lpObject.SetActive(false);
        launchPoint = &lpObject.AddComponent<game::LauchPoint>();
        launchPoint->launchPoints.push_back(launch);
        path = &engine.CreateObject("AimPath").AddComponent<engine::LineRenderer>();
        // The launch point and the fixture hold the same line renderer, so a later SetPath changes
        // the path seen by both.
        launchPoint->LR = path;
        SetPath(30, {4, 12, 20});

        engine::Object& playerObject = engine.CreateObject("Player");
        player = &playerObject.AddComponent<game::PlayerController>();
        player->LaunchPoint_ = launchPoint;
        auto& pm = engine.CreateObject("PlayerManager").AddComponent<game::PlayerManager>();
        pm.CurrentPlayer = player;

        // The level manager is not woken: only its current level is read.
        engine::Object& levelsObject = engine.CreateObject("Levels");
        levelsObject.SetActive(false);
        levels = &levelsObject.AddComponent<game::LevelManager>();
        // Kept inactive: only its ground height and extra-time flag are read.
        engine::Object& levelObject = engine.CreateObject("Level");
        levelObject.SetActive(false);
        level = &levelObject.AddComponent<game::LevelInfo>();
        level->GroundHeight = kGround;
        levels->CurrentLevel = level;
        // The static instance is set by hand, because an inactive manager does not wake and so
        // cannot register itself.
        game::LevelManager::instance = levels;

        // 11025 samples at 22050 per second give the half second. The clip has to outlast a frame,
        // since a test looks for the playing sound one frame after the switch.
        auto& sounds = engine.CreateObject("Sounds").AddComponent<game::SoundsManager>();
        // Half a second.
        sounds.WeaponSwitchSound =
            std::make_shared<engine::AudioClip>(22050, std::vector<float>(11025, 0.1f));

        gm = &engine.CreateObject("GameManager").AddComponent<game::GameManager>();
        gm->camera_ = &cam;
        // Play is entered last, with camera, player and level in place; outside play the switch
        // timer stands still.
        gm->SetGamePlayState();
    }

    void TearDown() override {
        // The static pointer would outlive the level manager, which goes with the engine. The
        // comparison leaves alone an instance that a test has put in its place.
        if (game::LevelManager::instance == levels) game::LevelManager::instance = nullptr;
    }

    // An aim path of `points` points ending at `end`.
    void SetPath(size_t points, glm::vec3 end) {
        std::vector<glm::vec3> p;
        for (size_t i = 0; i < points; ++i) {
            // Fractions run from 0 to 1 with both ends included: 3 points to (4, 12, 20) give (0,
            // 4, 1), (2, 8, 10.5) and the end. A single point would divide zero by zero, so it
            // goes straight to the end; 0 points give an empty path.
            const float f = points == 1 ? 1.0f : static_cast<float>(i) / static_cast<float>(points - 1);
            p.push_back(glm::mix(glm::vec3(0, 4, 1), end, f));
        }
        path->SetPositions(std::move(p));
    }

    // Wakes the pooled managers (arrows, sword, nukes, grenades) and the switch manager, in the
    // scene's order. The nukes are made from `nukePrefab` when a test sets one, else from a small one.
    void BuildManagers(std::vector<game::weapons_> times = {{5.0f, game::Weapon::Arrow},
                                                            {3.0f, game::Weapon::Sword}}) {
        pooled = &engine.CreateObject("Pooled");
        // Inactive while the components are added, because a manager on an active object would
        // wake before its prefab and range are set.
        pooled->SetActive(false);
        arrows = &pooled->AddComponent<game::ArrowsManager>();
        arrows->ArrowPrefab = &MakeArrowPrefab();
        arrows->ArrowRange = 20.0f;
        swords = &pooled->AddComponent<game::SwordManager>();
        swords->SwordPrefab = &MakeSwordPrefab();
        nukes = &pooled->AddComponent<game::NukeManager>();
        nukes->NukePrefab = nukePrefab ? nukePrefab : &MakeNukePrefab();
        grenades = &pooled->AddComponent<game::GrenadeManager>();
        grenades->GrenadePrefab = &MakeGrenadePrefab();
        grenades->GrenadeRange = 12.0f;
        // Wakes the four managers together. The switch manager is made after them, so the weapons
        // it starts are already there.
        pooled->SetActive(true);

        engine::Object& swmObject = engine.CreateObject("SwitchWeapon");
        // The periods, timer label and sound source must likewise be in place before the switch
        // manager wakes.
        swmObject.SetActive(false);
        swm = &swmObject.AddComponent<game::SwtichWeaponManager>();
        swm->weapon = std::move(times);
        swm->timerText = &engine.CreateObject("Timer").AddComponent<engine::Text>();
        swm->AS = &swmObject.AddComponent<engine::AudioSource>();
        swmObject.SetActive(true);
        gm->SWM = swm;
    }

    game::ArrowInfo& MakeArrowPrefab() {
        // Made directly and not with CreateObject, so the fixture owns the prefab. The vector
        // holds pointers, so the returned reference stays valid when more prefabs are added.
        auto& o = *prefabs.emplace_back(std::make_unique<engine::Object>("ArrowPrefab"));
        // isAWeapon goes by this tag, so its spelling matters.
        o.tag = "Arrow";
        auto& info = o.AddComponent<game::ArrowInfo>();
        info.rig = &o.AddComponent<engine::RigidBody>();
        info.rig->isKinematic = true;
        info.rig->useGravity = false;
        // Continuous detection covers the way between two steps; a sphere of radius 0.05 could
        // otherwise pass through a thin target from one step to the next.
        info.rig->collisionDetection = engine::CollisionDetection::Continuous;
        auto& col = o.AddComponent<engine::SphereCollider>();
        col.radius = 0.05f;
        info.col_ = &col;
        info.Mesh_ = &o.AddComponent<engine::MeshRenderer>();
        return info;
    }

    game::SwordInfo& MakeSwordPrefab() {
        auto& o = *prefabs.emplace_back(std::make_unique<engine::Object>("SwordPrefab"));
        o.tag = "Sword";
        auto& info = o.AddComponent<game::SwordInfo>();
        info.rig = &o.AddComponent<engine::RigidBody>();
        info.col_ = &o.AddComponent<engine::BoxCollider>();
        info.AS = &o.AddComponent<engine::AudioSource>();
        engine::Object& blade = o.AddChild("Blade");
        info.Mesh_ = &blade.AddComponent<engine::MeshRenderer>();
        info.Hand = &o.AddChild("Hand");
        info.SwordEffect = &o.AddChild("Effect");
        // Scale 0 hides the effect while its object stays active; the waves below start the same
        // way.
        info.SwordEffect->transform().localScale = glm::vec3(0.0f);
        // Makes six waves: Right0 to Right2 for the right list, then Left0 to Left2 for the left
        // one.
        for (int side = 0; side < 2; ++side) {
            for (int i = 0; i < 3; ++i) {
                engine::Object& w = o.AddChild((side == 0 ? "Right" : "Left") + std::to_string(i));
                w.transform().localScale = glm::vec3(0.0f);
                auto& wave = w.AddComponent<engine::MeshRenderer>();
                (side == 0 ? info.rightwaves : info.leftwaves).push_back(&wave);
            }
        }
        return info;
    }

    // A bare nuke: body, collider, sound source, one-effect blast and trail, an inactive killer
    // volume.
    game::NukeInfo& MakeNukePrefab() {
        auto& o = *prefabs.emplace_back(std::make_unique<engine::Object>("NukePrefab"));
        o.tag = "Nuke";
        auto& info = o.AddComponent<game::NukeInfo>();
        info.rig = &o.AddComponent<engine::RigidBody>();
        info.rig->isKinematic = true;
        info.col_ = &o.AddComponent<engine::CapsuleCollider>();
        info.AS = &o.AddComponent<engine::AudioSource>();
        info.Mesh_ = &o.AddChild("Body").AddComponent<engine::MeshRenderer>();
        engine::Object& rest = o.AddChild("BlastRest");
        info.BlastParticleParent = &rest;
        info.BlastParticles.push_back(&rest.AddChild("Blast").AddComponent<engine::ParticleEffect>());
        info.TrailParticles.push_back(&o.AddChild("Trail").AddComponent<engine::ParticleEffect>());
        engine::Object& killer = o.AddChild("KillerObj");
        killer.tag = "KillerObj";
        // Switched off before the volume is added, so the killer volume is not at work on a nuke
        // at rest.
        killer.SetActive(false);
        auto& volume = killer.AddComponent<engine::SphereCollider>();
        volume.isTrigger = true;
        info.KillerObj = &volume;
        return info;
    }

    // A grenade as the content builds one: a small continuous body with a visible part, its blast
    // effect (with the blast sound source) under its resting parent, and its blast volume at scale 0.
    game::GrenadeInfo& MakeGrenadePrefab() {
        auto& o = *prefabs.emplace_back(std::make_unique<engine::Object>("GrenadePrefab"));
        o.tag = "Grenade";
        auto& info = o.AddComponent<game::GrenadeInfo>();
        info.rig = &o.AddComponent<engine::RigidBody>();
        info.rig->mass = 0.4f;
        info.rig->isKinematic = true;
        info.rig->useGravity = false;
        info.rig->collisionDetection = engine::CollisionDetection::Continuous;
        auto& col = o.AddComponent<engine::SphereCollider>();
        col.radius = 0.1f;
        info.col_ = &col;
        engine::Object& body = o.AddChild("Body");
        info.Mesh_ = &body.AddComponent<engine::MeshRenderer>();
        // The body's mesh is both Mesh_ and the first entry of the list, so going through the list
        // covers the body as well as the lever.
        info.meshes.push_back(info.Mesh_);
        info.meshes.push_back(&o.AddChild("Lever").AddComponent<engine::MeshRenderer>());
        engine::Object& rest = o.AddChild("BlastParent");
        info.BlastParticleParent = &rest;
        engine::Object& blast = rest.AddChild("Blast");
        // Keeps the smoke and the sound source added below at rest too, since they sit on or under
        // this object.
        blast.SetActive(false);
        auto& fire = blast.AddComponent<engine::ParticleEffect>();
        fire.looping = false;
        // There is no steady stream: the effect gives one burst of 10 particles at time 0 and does
        // not loop.
        fire.rateOverTime = 0.0f;
        fire.bursts = {{0.0f, 10}};
        info.BlastParticles.push_back(&fire);
        info.BlastParticles.push_back(&blast.AddChild("Smoke").AddComponent<engine::ParticleEffect>());
        info.BlastAS = &blast.AddComponent<engine::AudioSource>();
        // Switching the blast object on must not start the sound by itself; it has to be played
        // explicitly.
        info.BlastAS->playOnWake = false;
        engine::Object& volume = o.AddChild("BlastVolume");
        // The volume is an object of its own, so it needs the tag too for isAWeapon to accept it.
        volume.tag = "Grenade";
        // At scale 0 the volume has no size. With the radius of 0.5 the scale equals the diameter:
        // scale 4 would give a radius of 2.
        volume.transform().localScale = glm::vec3(0.0f);
        auto& trigger = volume.AddComponent<engine::SphereCollider>();
        trigger.isTrigger = true;
        trigger.radius = 0.5f;
        info.ExplosionGrenadeDetonateTrigger = &volume.AddComponent<game::GrenadeDetonateTrigger>();
        return info;
    }

    // Does the transform point exactly along the aim (within a thousandth of a degree)?
    bool AlongTheAim(const engine::Transform& t) const {
        const glm::vec3 a = t.forward();
        const glm::vec3 b = launch->transform().forward();
        // For unit vectors the length of the cross product is the sine of the angle, and 2e-5 is
        // about 0.0011 degrees. A float dot product this close to 1 cannot resolve such an angle.
        // Opposite directions also have a zero cross product, so the sign of the dot product rules
        // them out.
        return glm::dot(a, b) > 0.0f && glm::length(glm::cross(a, b)) < 2e-5f;
    }

    // Runs frames until `seconds` of game time have passed.
    void RunFor(double seconds) {
        // The small slack absorbs rounding in the summed frame times, which could otherwise cost
        // an extra frame. A span that is no whole number of frames runs over: at 60 frames a
        // second, 0.02 s takes two.
        const double until = engine.time().now + seconds - 1e-9;
        while (engine.time().now < until) engine.RunFrame();
    }

    engine::Engine engine;
    engine::MemoryStore store;
    // The managers hold plain pointers to these objects, so they are kept here for the whole test.
    std::vector<std::unique_ptr<engine::Object>> prefabs;
    game::GameKeys* keys = nullptr;
    game::UpdateManager* updates = nullptr;
    game::GameManager* gm = nullptr;
    engine::Object* camera = nullptr;
    engine::Object* launch = nullptr;
    engine::Object* loadoutPanel = nullptr;
    game::LauchPoint* launchPoint = nullptr;
    engine::LineRenderer* path = nullptr;
    game::PlayerController* player = nullptr;
    game::LevelManager* levels = nullptr;
    game::LevelInfo* level = nullptr;
    // Null until BuildManagers has run, as are the manager pointers below.
    engine::Object* pooled = nullptr;
    game::ArrowsManager* arrows = nullptr;
    game::SwordManager* swords = nullptr;
    game::NukeManager* nukes = nullptr;
    // A test that wants its own nuke sets this before BuildManagers; left null, it makes
    // BuildManagers use the small prefab.
    game::NukeInfo* nukePrefab = nullptr;
    game::GrenadeManager* grenades = nullptr;
    game::SwtichWeaponManager* swm = nullptr;
};

}  // namespace weapons_test
