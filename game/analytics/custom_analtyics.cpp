/*
 * Reports the start, loss or completion of a level to four SDKs. The three public methods differ
 * only in the Moment they pass to Send, which derives the event name, the progression status and
 * the publisher call from it. All sending happens inside one guarded block, so gameplay code can
 * report a moment without handling SDK failures itself. Other code reaches the component through
 * instance, which is set in Wake and is null before that.
 */
#include "game/analytics/custom_analtyics.h"

#include "engine/core/type_registry.h"
#include "engine/sdk/analytics_sdk.h"
#include "engine/sdk/attribution_sdk.h"
#include "engine/sdk/social_sdk.h"
#include "game/analytics/caught_failures.h"

namespace game {
namespace {
const engine::Registration<CustomAnaltyics> kRegistration("CustomAnaltyics");

template <class T>
T& Sdk(engine::Engine& e) {
    T* sdk = e.services().Find<T>();
    if (!sdk) throw std::runtime_error("an analytics SDK layer is missing");
    return *sdk;
}
}  // namespace

void CustomAnaltyics::Wake() {
    instance = this;
}

void CustomAnaltyics::OnDestroy() {
    // Only the current holder clears the pointer, so destroying an older duplicate leaves the
    // newer one reachable.
    if (instance == this) instance = nullptr;
}

void CustomAnaltyics::GameStart(int level, int coin, int attemptNum, const std::string& LevelName) {
    Send(Moment::Start, level, coin, attemptNum, LevelName);
}

void CustomAnaltyics::GameOver(int level, int coin, int attemptNum, const std::string& LevelName) {
    Send(Moment::Over, level, coin, attemptNum, LevelName);
}

void CustomAnaltyics::LevelComplete(int level, int coin, int attemptNum, const std::string& LevelName) {
    Send(Moment::Complete, level, coin, attemptNum, LevelName);
}

void CustomAnaltyics::Send(Moment moment, int level, int coin, int attemptNum, const std::string& levelName) {
    // Whatever is neither Start nor Over counts as complete, here, in the status and in the
    // publisher branch below; a new Moment needs a case in all three.
    const char* name = moment == Moment::Start  ? "level_start"
                       : moment == Moment::Over ? "game_over"
                                                : "level_complete";
    engine::Engine& e = engine();
    // The Sdk lookups sit inside the block so that a missing layer's exception is handled like a
    // failed send. The event name also tells the guard where the failure happened.
    Guarded(e, name, [&] {
        Sdk<engine::SocialSdk>(e).LogAppEvent(name, 0.0,
                                              {{"level", level},
                                               {"result", std::string(name)},
                                               {"attemptNum", attemptNum},
                                               {"coin", coin},
                                               {"level_name", levelName}});

        const engine::ProgressionStatus status = moment == Moment::Start ? engine::ProgressionStatus::Start
                                                 : moment == Moment::Over
                                                     ? engine::ProgressionStatus::Fail
                                                     : engine::ProgressionStatus::Complete;
        Sdk<engine::AnalyticsSdk>(e).ProgressionEvent(status, " Level_" + std::to_string(level),
                                                      "Coin " + std::to_string(coin) + "level_name ",
                                                      levelName);

        engine::AttributionEvent event(name);
        event.AddPartnerParameter("level", std::to_string(level));
        event.AddPartnerParameter("attemptNum", std::to_string(attemptNum));
        event.AddPartnerParameter("coin", std::to_string(coin));
        event.AddPartnerParameter("level_name", levelName);
        Sdk<engine::AttributionSdk>(e).TrackEvent(event);

        auto& publisher = Sdk<engine::PublisherSdk>(e);
        // The coin count reaches the publisher only on completion, as the amount of a reward: 120
        // coins become 120 units of the "Coins" currency.
        if (moment == Moment::Start) {
            publisher.LevelStart(level, attemptNum, 0);
        } else if (moment == Moment::Over) {
            publisher.LevelFail(level, attemptNum, 0);
        } else {
            engine::Reward reward{"Coins", {engine::VirtualCurrency{"Coins", "Basic", coin}}};
            publisher.LevelComplete(level, attemptNum, 0, reward);
        }
    });
}

}  // namespace game
