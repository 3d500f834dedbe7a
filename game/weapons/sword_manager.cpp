/*
 * Carries one reusable sword through its strikes. createsword instantiates it and ResetSword parks
 * it under the manager; DelayLaunch then poses it at the camera, aims it along the player's
 * predicted path, slams it down, bounces it and returns it to the camera. The landing tween starts
 * SwordInfo's blast, and each wave that touches something comes back through SwordEffect as a
 * push. The sword must exist before a reset or a launch, since both throw without it.
 */
#include "game/weapons/sword_manager.h"
#include "game/analytics/run_summary.h"

#include <stdexcept>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/media/camera.h"
#include "engine/media/line_renderer.h"
#include "engine/media/renderer.h"
#include "engine/physics/rigid_body.h"
#include "engine/tween/tweens.h"
#include "game/analytics/run_summary.h"
#include "game/flow/game_manager.h"
#include "game/interface/sounds_manager.h"
#include "game/interface/vibration_bridge.h"
#include "game/levels/level_info.h"
#include "game/levels/level_manager.h"
#include "game/player/lauch_point.h"
#include "game/player/player_controller.h"
#include "game/weapons/sword_info.h"

namespace game {
namespace {
const engine::Registration<SwordManager, WeaponManager> kRegistration("SwordManager", [](auto& t) {
    t.Field("SwordPrefab", &SwordManager::SwordPrefab);
    t.Operation("ResetSword", &SwordManager::ResetSword);
    t.Operation("BuyOrSelectSword", &SwordManager::BuyOrSelectSword);
});

const glm::vec3 kParked{1000.0f, 1000.0f, 1000.0f};

// For steps that cannot go on without a sword; StopEveryCor and sword() accept its absence
// instead.
SwordInfo& TheSword(const engine::Ref<SwordInfo>& sword) {
    SwordInfo* s = sword.Get();
    if (!s) throw std::runtime_error("SwordManager has no sword");
    return *s;
}

engine::Object& GameplayCamera() {
    GameManager* gm = GameManager::instance;
    engine::Camera* camera = gm ? gm->camera_.Get() : nullptr;
    if (!camera) throw std::runtime_error("no gameplay camera to hold the sword");
    return camera->object();
}

float GroundHeight() {
    LevelManager* lm = LevelManager::instance;
    LevelInfo* level = lm ? lm->CurrentLevel.Get() : nullptr;
    if (!level) throw std::runtime_error("no current level to give the sword its ground height");
    return level->GroundHeight;
}
}  // namespace

// One point gives t = 0 and a pitch of -90; four give t = 0.75 and -22.5. The pitch nears level
// but does not reach it. Zero needs its own case, since points - 1 would wrap around and the
// division would be by zero.
float SwordManager::StrikePitch(size_t points) {
    if (points == 0) return -90.0f;
    // From straight down at (N - 1) / N of the way to level: a long aim path pitches it flat.
    const float t = static_cast<float>(points - 1) / static_cast<float>(points);
    return -90.0f + (0.0f - -90.0f) * t;
}

SwordInfo* SwordManager::sword() const {
    return Sword.Get();
}

void SwordManager::createsword() {
    if (!SwordPrefab) throw std::runtime_error("SwordManager has no SwordPrefab");
    engine::Object& copy =
        engine().Instantiate(SwordPrefab->object(), glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
    Sword.Reset(copy.GetComponent<SwordInfo>());
    // A strike reads the whole aim path, at most the launch point's prediction of points.
    path_.reserve(LauchPoint::kIterationLimit);
    ResetSword();
}

void SwordManager::ResetSword() {
    SwordInfo& s = TheSword(Sword);
    s.ResetMe();
    s.object().SetParent(&object(), true);
    // Set after the parenting, so that the parked spot is relative to this manager.
    s.transform().localPosition = kParked;
}

void SwordManager::StopEveryCor() {
    // The base call comes before the sword check, so routines are stopped even when no sword has
    // been created yet.
    WeaponManager::StopEveryCor();
    SwordInfo* s = Sword.Get();
    if (!s) return;
    MakeRoomAtCamera(*s);
    if (auto* mesh = s->Mesh_.Get()) mesh->SetEnabled(false);
    if (auto* hand = s->Hand.Get()) hand->SetActive(false);
    for (auto* waves : {&s->rightwaves, &s->leftwaves})
        for (auto& wave : *waves)
            if (auto* w = wave.Get()) w->transform().localScale = glm::vec3(0.0f);
}

// Reserves one child slot more than the camera holds now, unless the blade already is one of its
// children. A missing camera is accepted here, unlike in GameplayCamera, because weapons can be
// stopped without one.
void SwordManager::MakeRoomAtCamera(const SwordInfo& s) {
    GameManager* gm = GameManager::instance;
    engine::Camera* camera = gm ? gm->camera_.Get() : nullptr;
    if (!camera) return;
    engine::Object& holder = camera->object();
    if (s.object().parent() != &holder) holder.ReserveChildren(holder.children().size() + 1);
}

engine::Routine SwordManager::DelayLaunch(engine::Ref<PlayerController> PC) {
    co_await engine::WaitSeconds{0.0};
    // A launch asked for just before a scene reload finds its player gone: nothing to strike for.
    if (!PC) co_return;
    CountInRun(engine(), "launches", "Sword");

    // Blade ready at the camera, then free of any parent with that pose.
    SwordInfo& s = TheSword(Sword);
    engine::Object& blade = s.object();
    engine::Transform& t = blade.transform();
    blade.SetActive(true);
    // Undoes what StopEveryCor hid: ResetMe shows the hand again, and the mesh is enabled
    // separately on the next line.
    s.ResetMe();
    if (auto* mesh = s.Mesh_.Get()) mesh->SetEnabled(true);
    // Three parents build the pose. Under the launch origin the blade takes that origin's
    // rotation; under the camera it keeps this rotation but moves to the resting offset; with no
    // parent it keeps the resulting world pose, so later camera movement does not drag it along.
    t.SetParent(&LaunchOrigin(*PC), false);
    t.localPosition = glm::vec3(0.0f);
    t.localRotation = glm::quat(1, 0, 0, 0);
    engine::Object& camera = GameplayCamera();
    t.SetParent(&camera.transform(), true);
    t.localPosition = positions;
    t.SetParent(nullptr, true);
    // Loose at the top of the hierarchy, it must still outlive a scene reload like its manager.
    if (engine().IsSurvivor(object())) engine().SurviveSceneLoads(blade);

    // Aim at the end of the predicted path, pitched by its length (LaunchOrigin vouched for the
    // launch point).
    engine::LineRenderer* line = PC->LaunchPoint_->LR.Get();
    if (!line || line->positionCount() == 0)
        throw std::runtime_error("the sword has no aim path to strike along");
    std::vector<glm::vec3>& path = path_;  // kept between strikes
    line->WorldPoints(path);
    // A copy, so that the height can be replaced further down while LookAt still uses the real end
    // of the path.
    glm::vec3 target = path.back();
    t.LookAt(target);
    // The return to the camera from the last strike may still be tweening and would overwrite the
    // rotation set below.
    engine().tweens().PauseAll(blade);
    glm::vec3 e = t.eulerAngles();
    t.SetEulerAngles(glm::vec3(-90.0f, e.y, e.z));
    // Read again because at a pitch of -90 the y and z turns share one axis, so the same rotation
    // may come back split differently between them.
    e = t.eulerAngles();
    t.SetEulerAngles(glm::vec3(StrikePitch(path.size()), e.y, e.z));

    // Slam down onto the ground under the aimed point.
    target.y = GroundHeight();
    // The callback fires half a second later, when the sword may be gone, hence a reference that
    // is checked first.
    engine::Ref<SwordInfo> swordRef = Sword;
    engine().tweens().MoveTo(blade, target, kStrikeTime).SetEase(engine::Ease::BackIn).OnComplete([swordRef] {
        if (!swordRef) return;
        swordRef->BlastForce();
        if (SoundsManager* sounds = SoundsManager::instance) {
            sounds->PlaySwordSwooshSound(swordRef->AS.Get());
            sounds->PlayHitSound(swordRef->AS.Get());
        }
    });
    // Matches the length of the slam tween, so the bounce starts from the ground.
    co_await engine::WaitSeconds{kStrikeTime};

    // Bounce up and back down.
    engine().tweens().PauseAll(blade);
    // The blade has no parent here, so local Y equals world Y. Two linear yoyo loops of 0.15 s
    // take it 10 units up and back in 0.3 s, well within the one-second wait that follows.
    My_Vibration::Vibrate_It(8);
    engine()
        .tweens()
        .LocalMoveAxisTo(blade, engine::Axis::Y, t.position().y + 10.0f, 0.15f)
        .SetEase(engine::Ease::Linear)
        .SetLoops(2, engine::LoopKind::Yoyo);
    co_await engine::WaitSeconds{1.0};

    // Back to rest at the camera.
    engine::Object& cameraNow = GameplayCamera();
    t.SetParent(&cameraNow.transform(), true);
    const glm::vec3 world = t.eulerAngles();
    engine().tweens().LocalMoveTo(blade, positions, 0.25f).SetEase(engine::Ease::Linear);
    engine()
        .tweens()
        .LocalRotateTo(blade, glm::vec3(-90.0f, world.y, world.z), 0.25f)
        .SetEase(engine::Ease::Linear);
    co_await engine::WaitFrame{};
}

// Objects without a body, or with a kinematic one, are left alone, since forces do not move them.
// Direction is turned by the sword's own rotation, so a right wave pushes towards the blade's
// right wherever the strike was aimed.
void SwordManager::SwordEffect(const glm::vec3& Direction, engine::Transform& EC, SwordInfo& SI) {
    engine::RigidBody* body = EC.object().GetComponent<engine::RigidBody>();
    if (!body || body->isKinematic) return;
    const glm::vec3 world = SI.transform().TransformDirection(Direction);
    body->AddForce(world * kImpulse, engine::ForceMode::Impulse);
}

}  // namespace game
