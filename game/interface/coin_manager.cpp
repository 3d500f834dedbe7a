/*
 * Flies pooled coins between interface elements. SendCoin launches one coin straight at its goal,
 * while ClusterOfCoinsDeparture glides one coin to each staging point and leaves a routine per
 * coin to start the same final flight. Both end in Arrive, which hides the coin, pulses the coin
 * icon and may refresh the currency display. Coins are never handed back: the pool is a ring that
 * moves on with each take, so a coin can be taken again while still in flight.
 */
#include "game/interface/coin_manager.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/media/audio_source.h"
#include "engine/media/particle_effect.h"
#include "engine/physics/rigid_body.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/analytics/run_summary.h"
#include "game/flow/pooled_manager.h"
#include "game/interface/game_currency_handler.h"
#include "game/interface/sounds_manager.h"
#include "game/interface/ui_manager.h"

namespace game {
namespace {
const engine::Registration<CoinManager> kRegistration("CoinManager", [](auto& t) {
    t.Field("CoinPrefab", &CoinManager::CoinPrefab);
    t.Field("CoinParticlePrefab", &CoinManager::CoinParticlePrefab);
    t.Operation("ResetEverything", &CoinManager::ResetEverything);
});

constexpr uint64_t kFlightStream = 0x636f696e666c6967;  // tells the flights' stream from the engine's
constexpr float kArrivalScale = 100.0f;
constexpr float kPulseScale = 1.25f;
constexpr float kPulseSeconds = 0.5f;

// Puts a coin under a new parent. Between interface elements it keeps its place on the screen last
// drawn (the canvas's reference resolution when nothing is drawn); anywhere else it keeps its world
// pose. Either way the caller sets the local values it wants afterwards.
void MoveUnder(engine::Engine& engine, engine::Object& coin, engine::Object& parent) {
    const engine::Canvas* from = engine::RootCanvasOf(coin);
    const engine::Canvas* to = engine::RootCanvasOf(parent);
    if (from && to)
        engine::SetParentKeepingPlacement(coin, parent, engine::UiScreenSize(engine, *to));
    else
        coin.SetParent(&parent, true);
}
}  // namespace

void CoinManager::Wake() {
    // On false this component has already been destroyed, so nothing more of it may be touched,
    // and `instance` keeps pointing at the earlier copy.
    if (!ClaimPooledManager(*this)) return;
    instance = this;
    // The same engine seed gives the same sequence of staging delays.
    random_.Seed(engine().seed() ^ kFlightStream);
    BuildPool();
}

void CoinManager::OnDestroy() {
    // A copy turned away in Wake never became `instance`; the test stops its destruction from
    // clearing the survivor's pointer.
    if (instance == this) instance = nullptr;
}

void CoinManager::BuildPool() {
    // Both templates are checked before anything is created, so a missing one throws with no
    // half-built pool left behind.
    engine::RigidBody* coinTemplate = CoinPrefab.Get();
    if (!coinTemplate) throw std::runtime_error("CoinManager has no CoinPrefab");
    engine::ParticleEffect* sparkleTemplate = CoinParticlePrefab.Get();
    if (!sparkleTemplate) throw std::runtime_error("CoinManager has no CoinParticlePrefab");
    // The identity rotation; glm takes w first.
    const glm::quat none(1, 0, 0, 0);
    // The three lists get the same length, and ResetEverything relies on that when it walks them
    // with one index.
    CoinList.assign(kPoolSize, {});
    AS.assign(kPoolSize, {});
    CoinParticles.assign(kPoolSize, {});
    // A staged leg per coin in flight: as many as the pool holds, unless coins are taken again mid-flight.
    pendingLegs_.reserve(kPoolSize);
    for (int i = 0; i < kPoolSize; ++i) {
        engine::Object& coin = engine().Instantiate(coinTemplate->object(), glm::vec3(0.0f), none, &object());
        coin.SetActive(false);
        coin.transform().localScale = glm::vec3(kRestScale);
        coin.name = "CoinMesh";
        CoinList[i] = coin.GetComponent<engine::RigidBody>();

        engine::Object& voice = engine().CreateObject("CoinSound", &object());
        auto& source = voice.AddComponent<engine::AudioSource>();
        source.playOnWake = false;
        source.positional = false;  // an interface sound, heard alike wherever the camera is
        AS[i] = &source;

        engine::Object& sparkle =
            engine().Instantiate(sparkleTemplate->object(), glm::vec3(0.0f), none, &object());
        sparkle.SetActive(false);
        sparkle.transform().localScale = glm::vec3(kSparkleScale);
        CoinParticles[i] = sparkle.GetComponent<engine::ParticleEffect>();
    }
}

// Hands out coins in ring order: with 3 in the list the index runs 0, 1, 2, 0. An index out of
// range starts again at 0.
engine::RigidBody* CoinManager::GetCoin() {
    if (CoinList.empty()) throw std::runtime_error("the coin pool is empty");
    const int size = static_cast<int>(CoinList.size());
    if (CoinCount < 0 || CoinCount >= size) CoinCount = 0;
    engine::RigidBody* coin = CoinList[static_cast<size_t>(CoinCount)].Get();
    // Moved on before the null test, so a destroyed coin fails this call alone and the next call
    // tries the following slot.
    CoinCount = (CoinCount + 1) % size;
    if (!coin) throw std::runtime_error("a pooled coin was destroyed");
    return coin;
}

// Reads the slot CoinCount stands at now. GetCoin has already moved it on, so after taking coin 0
// this gives source 1, and after the last coin source 0. GetCoinParticle goes by the same index.
engine::AudioSource* CoinManager::GetAudioAource() {
    if (CoinCount < 0 || CoinCount >= static_cast<int>(AS.size())) return nullptr;
    return AS[static_cast<size_t>(CoinCount)].Get();
}

engine::ParticleEffect* CoinManager::GetCoinParticle() {
    if (CoinCount < 0 || CoinCount >= static_cast<int>(CoinParticles.size())) return nullptr;
    return CoinParticles[static_cast<size_t>(CoinCount)].Get();
}

// Readies the next coin for a flight. It is made kinematic and free of gravity so that the tweens,
// not the physics, move it.
engine::RigidBody& CoinManager::TakeCoin() {
    engine::RigidBody& coin = *GetCoin();
    coin.useGravity = false;
    coin.isKinematic = true;
    // A coin taken again in mid-flight still has its old tweens, which would pull against the new
    // ones.
    engine().tweens().PauseAll(coin.object());
    coin.object().SetActive(true);
    // Again once active, as the body may have been set up anew on activation.
    coin.useGravity = false;
    coin.isKinematic = true;
    return coin;
}

void CoinManager::SendCoin(engine::Object& InitialParent, glm::vec3 InitialPosition,
                           engine::Object& SecondParent, glm::vec3 SecondPosition, glm::vec3 SecondScale,
                           bool WithCoinParticle, bool ChangeStartingScale, glm::vec3 StartScale, float speed,
                           float delay, bool UpdateUI) {
    // The coin changes parent twice: InitialPosition is read in the first parent's space, then the
    // move under the second keeps the coin where it appears, so that the flight can be given in
    // the second parent's local coordinates.
    engine::RigidBody& coin = TakeCoin();
    engine::Object& o = coin.object();
    MoveUnder(engine(), o, InitialParent);
    o.transform().localPosition = InitialPosition;
    if (ChangeStartingScale) o.transform().localScale = StartScale;
    MoveUnder(engine(), o, SecondParent);
    FlyTo(coin, SecondPosition, SecondScale, speed, delay, UpdateUI);
    // Sound and sparkle start with this call and do not wait for `delay`.
    if (SoundsManager* sounds = SoundsManager::instance) sounds->PlayCoinCollectSound(GetAudioAource());
    if (WithCoinParticle) PlayCoinParticle(o);
}

void CoinManager::ClusterOfCoinsDeparture(engine::Object& PreInitialParent, glm::vec3 PreInitialPosition,
                                          const std::vector<engine::Object*>& InitialParent,
                                          glm::vec3 InitialPosition, bool ChangeStartingScale,
                                          glm::vec3 StartScale, engine::Object& SecondParent,
                                          glm::vec3 SecondPosition, glm::vec3 SecondScale, float speed,
                                          bool UpdateUI) {
    // A missing staging point is a scene fault; refuse before any coin leaves.
    if (std::find(InitialParent.begin(), InitialParent.end(), nullptr) != InitialParent.end())
        throw std::runtime_error("a coin staging point is missing");
    // Legs that have finished are dropped here, so the list does not grow with each cluster.
    std::erase_if(pendingLegs_, [](const engine::RoutineHandle& h) { return !h.running(); });
    const engine::Ref<engine::Object> target(&SecondParent);
    for (engine::Object* stage : InitialParent) {
        // Each coin waits its own 0.1 to 0.25 s at its staging point, so the coins do not all set
        // off together. The wait comes on top of kStagingSeconds, since SecondLeg passes it to
        // FlyTo as the delay.
        const float delay = random_.Range(0.1f, 0.25f);
        engine::RigidBody& coin = TakeCoin();
        engine::Object& o = coin.object();
        MoveUnder(engine(), o, PreInitialParent);
        o.transform().localPosition = PreInitialPosition;
        if (ChangeStartingScale) o.transform().localScale = StartScale;
        MoveUnder(engine(), o, *stage);
        engine().tweens().LocalMoveTo(o, InitialPosition, kStagingSeconds).SetEase(engine::Ease::Linear);
        // The routine outlives this call, so it is given handles that it can test on waking. Its
        // own handle is kept so that ResetEverything can stop it.
        pendingLegs_.push_back(StartRoutine(
            SecondLeg(engine::Ref<engine::RigidBody>(&coin), engine::Ref<engine::Object>(stage),
                      InitialPosition, target, SecondPosition, SecondScale, speed, delay, UpdateUI)));
    }
}

// Finishes one coin's trip after the staging glide. The parameters are taken by value because a
// coroutine copies those into its frame, whereas a reference could dangle once the caller has
// returned.
engine::Routine CoinManager::SecondLeg(engine::Ref<engine::RigidBody> coin, engine::Ref<engine::Object> stage,
                                       glm::vec3 staged, engine::Ref<engine::Object> parent,
                                       glm::vec3 position, glm::vec3 scale, float speed, float delay,
                                       bool updateUI) {
    co_await engine::WaitSeconds{kStagingSeconds};
    engine::RigidBody* body = coin.Get();
    engine::Object* to = parent.Get();
    if (!body || !to) co_return;  // the interface went with its scene
    engine::Object& o = body->object();
    // The glide to the staging point ends now. Depending on when in the frame the cluster left, its
    // last step may still be due after this one and would then pull the coin about under its new
    // parent, so it is stopped here and its end set.
    engine().tweens().PauseAll(o);
    // `staged` is a local position under the staging point, so it is applied only while the coin
    // still has that parent.
    if (o.parent() == stage.Get()) o.transform().localPosition = staged;
    MoveUnder(engine(), o, *to);
    FlyTo(*body, position, scale, speed, delay, updateUI);
}

// Starts the final flight, shared by both kinds of departure. Move and growth run side by side
// with the same duration (`speed`, in seconds), delay and ease; only the move carries a callback,
// so a flight that completes calls Arrive once.
void CoinManager::FlyTo(engine::RigidBody& coin, glm::vec3 position, glm::vec3 scale, float speed,
                        float delay, bool updateUI) {
    engine::Object& o = coin.object();
    engine::Tweens& tweens = engine().tweens();
    // The manager or the coin may be gone when the move ends, so the callback holds handles to
    // both and does nothing unless both are still there.
    const engine::Ref<CoinManager> self(this);
    const engine::Ref<engine::RigidBody> flying(&coin);
    tweens.LocalMoveTo(o, position, speed)
        .SetEase(engine::Ease::FlashOut)
        .SetDelay(delay)
        .OnComplete([self, flying, updateUI] {
            CoinManager* manager = self.Get();
            engine::RigidBody* body = flying.Get();
            if (manager && body) manager->Arrive(*body, updateUI);
        });
    // Applied at once, so the coin has this scale throughout the delay and grows from it to
    // kArrivalScale.
    o.transform().localScale = scale;
    tweens.ScaleTo(o, kArrivalScale, speed).SetDelay(delay).SetEase(engine::Ease::FlashOut);
    // A change of parent that keeps the world pose can leave a local rotation; zeroing it lines
    // the coin up with its new parent.
    o.transform().SetLocalEulerAngles(glm::vec3(0.0f));
}

// Each later step stands alone: without a UIManager or a coin image the pulse is skipped, yet the
// coin is still hidden and counted, and the currency display is still refreshed when asked for.
void CoinManager::Arrive(engine::RigidBody& coin, bool updateUI) {
    coin.object().SetActive(false);
    CountInRun(engine(), "coinsFlown");
    UIManager* ui = UIManager::instance;
    if (engine::Image* image = ui ? ui->CoinImage.Get() : nullptr) {
        engine::Object& icon = image->object();
        engine::Tweens& tweens = engine().tweens();
        // Each arrival restarts the pulse from the current scale; the icon always settles at 1.
        tweens.PauseAll(icon);
        // The callback captures a handle to the icon, which may be destroyed before the pulse
        // ends.
        const engine::Ref<engine::Object> pulsing(&icon);
        tweens.ScaleTo(icon, kPulseScale, kPulseSeconds).SetEase(engine::Ease::BackOut).OnComplete([pulsing] {
            if (engine::Object* o = pulsing.Get()) o->transform().localScale = glm::vec3(1.0f);
        });
    }
    if (updateUI) {
        if (GameCurrencyHandler* currency = GameCurrencyHandler::instance) currency->UpdateUI();
    }
}

void CoinManager::PlayCoinParticle(engine::Object& Position) {
    engine::ParticleEffect* sparkle = GetCoinParticle();
    if (!sparkle) return;
    engine::Object& o = sparkle->object();
    // Switched off and on again so that a sparkle still active from an earlier coin is activated
    // afresh at the new place. The position is copied once; the sparkle does not follow the coin.
    o.SetActive(false);
    o.transform().SetPosition(Position.transform().position());
    o.SetActive(true);
}

void CoinManager::ResetEverything() {
    // The routines are stopped before the coins are gathered, or a leg still waiting would wake
    // later and send a gathered coin flying again.
    for (engine::RoutineHandle& leg : pendingLegs_) StopRoutine(leg);
    pendingLegs_.clear();
    for (size_t i = 0; i < CoinList.size(); ++i) {
        if (engine::RigidBody* coin = CoinList[i].Get()) {
            engine().tweens().PauseAll(coin->object());
            // Flying coins hang under interface objects; bringing them back under the manager
            // keeps them from being destroyed along with those parents. Slots whose object is
            // already gone are skipped, and CoinCount stays where it was.
            coin->object().SetParent(&object(), true);
            coin->object().SetActive(false);
        }
        if (engine::AudioSource* source = AS[i].Get()) source->object().SetParent(&object(), true);
        if (engine::ParticleEffect* sparkle = CoinParticles[i].Get()) {
            sparkle->object().SetParent(&object(), true);
            sparkle->object().SetActive(false);
        }
    }
}

}  // namespace game
