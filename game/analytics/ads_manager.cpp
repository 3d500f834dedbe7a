/*
 * Brings up three SDK layers from one component that outlives scene loads. Wake publishes it as
 * the shared instance, FirstFrame starts the social SDK and then the other two, and each resume
 * goes through ActivateSocial again. A missing layer ends in a runtime_error.
 */
#include "game/analytics/ads_manager.h"

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/sdk/analytics_sdk.h"
#include "engine/sdk/publisher_sdk.h"
#include "engine/sdk/social_sdk.h"

namespace game {
namespace {
const engine::Registration<AdsManager> kRegistration("AdsManager");
}  // namespace

void AdsManager::Wake() {
    instance = this;
    engine().SurviveSceneLoads(object());
}

void AdsManager::OnDestroy() {
    // A duplicate destroyed after another took over must not clear the newer pointer.
    if (instance == this) instance = nullptr;
}

void AdsManager::ActivateSocial() {
    auto* social = engine().services().Find<engine::SocialSdk>();
    if (!social) throw std::runtime_error("the social SDK layer is missing");
    if (social->IsInitialized()) {
        social->ActivateApp();
    } else {
        // Activation waits for the callback, as the SDK is not initialized yet.
        social->Initialize([social] { social->ActivateApp(); });
    }
}

void AdsManager::FirstFrame() {
    ActivateSocial();
    auto& services = engine().services();
    auto* analytics = services.Find<engine::AnalyticsSdk>();
    auto* publisher = services.Find<engine::PublisherSdk>();
    if (!analytics || !publisher) throw std::runtime_error("an analytics SDK layer is missing");
    analytics->Initialize();
    publisher->GameStart();
    publisher->HideDebugOverlay();
}

void AdsManager::ApplicationPause(bool paused) {
    if (!paused) ActivateSocial();
}

}  // namespace game
