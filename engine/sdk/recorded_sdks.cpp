/*
 * Turns calls on the four SDK interfaces into records for a shared sink, without contacting any
 * SDK. Each method packs its parameters by position into a JSON array, empty when there are none,
 * and passes it on with the SDK's name and the method's name. The helpers at the top give enums
 * and rewards their JSON form. Apart from the sink, the only state kept is the social layer's
 * initialized flag.
 */
#include "engine/sdk/recorded_sdks.h"

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/sdk/attribution_component.h"

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

// Registered here so that it links in with the backend that adds it.
const Registration<AttributionSdkComponent> kAttributionSdkComponent("AttributionSdkComponent");

// These names are written into every record, and delivery sends them on as the sdk field, so
// changing one changes the data a collector receives.
constexpr std::string_view kSocial = "social";
constexpr std::string_view kAnalytics = "analytics";
constexpr std::string_view kAttribution = "attribution";
constexpr std::string_view kPublisher = "publisher";

std::string_view ToText(ProgressionStatus s) {
    switch (s) {
        case ProgressionStatus::Start:
            return "start";
        case ProgressionStatus::Fail:
            return "fail";
        case ProgressionStatus::Complete:
            return "complete";
    }
    // Reached only by a value outside the enumerators above. With no default case, a compiler can
    // warn when a new enumerator is left out.
    return "unknown";
}

std::string_view ToText(AttributionEnvironment e) {
    // Everything other than Production is recorded as sandbox.
    return e == AttributionEnvironment::Production ? "production" : "sandbox";
}

std::string_view ToText(AttributionLogLevel l) {
    switch (l) {
        case AttributionLogLevel::Verbose:
            return "verbose";
        case AttributionLogLevel::Debug:
            return "debug";
        case AttributionLogLevel::Info:
            return "info";
        case AttributionLogLevel::Warn:
            return "warn";
        case AttributionLogLevel::Error:
            return "error";
        case AttributionLogLevel::Assert:
            return "assert";
        case AttributionLogLevel::Suppress:
            return "suppress";
    }
    return "unknown";
}

std::string_view ToText(ErrorEventType t) {
    switch (t) {
        case ErrorEventType::Debug:
            return "debug";
        case ErrorEventType::Info:
            return "info";
        case ErrorEventType::Warning:
            return "warning";
        case ErrorEventType::Error:
            return "error";
        case ErrorEventType::Critical:
            return "critical";
    }
    return "unknown";
}

Json ToJson(const Reward& reward) {
    // Starts as an explicit array so that a reward without currencies gives [] and not null.
    // Currencies keep their order, and each becomes an object with name, type and amount.
    Json currencies = Json::array();
    for (const VirtualCurrency& c : reward.currencies)
        currencies.push_back(Json{{"name", c.name}, {"type", c.type}, {"amount", c.amount}});
    return Json{{"name", reward.name}, {"currencies", std::move(currencies)}};
}

}  // namespace

bool RecordedSocialSdk::IsInitialized() const {
    // Asking is itself a recorded call, so code that polls this adds a record each time.
    sink_->Record(kSocial, "IsInitialized", Json::array());
    return initialized_;
}

void RecordedSocialSdk::Initialize(std::function<void()> onInitialized) {
    sink_->Record(kSocial, "Initialize", Json::array());
    // Set before the callback runs, so a callback that asks IsInitialized gets true. If Record
    // throws, the flag stays as it was and the callback does not run.
    initialized_ = true;
    if (onInitialized) onInitialized();
}

void RecordedSocialSdk::ActivateApp() {
    sink_->Record(kSocial, "ActivateApp", Json::array());
}

void RecordedSocialSdk::LogAppEvent(std::string_view name, double valueToSum,
                                    const SocialParameters& parameters) {
    // An explicit object, so that a call without parameters records {} and not null. Visiting the
    // variant stores each value as the JSON type matching the alternative it holds, and a name
    // given twice would keep the later value.
    Json params = Json::object();
    for (const auto& parameter : parameters)
        std::visit([&](const auto& v) { params[parameter.first] = v; }, parameter.second);
    sink_->Record(kSocial, "LogAppEvent", Json::array({name, valueToSum, std::move(params)}));
}

void RecordedAnalyticsSdk::Initialize() {
    sink_->Record(kAnalytics, "Initialize", Json::array());
}

void RecordedAnalyticsSdk::ProgressionEvent(ProgressionStatus status, std::string_view progression01,
                                            std::string_view progression02, std::string_view progression03) {
    sink_->Record(kAnalytics, "ProgressionEvent",
                  Json::array({ToText(status), progression01, progression02, progression03}));
}

void RecordedAttributionSdk::AttachComponent(Object& host) {
    // The component is added first, so a record is written only once the host has it.
    host.AddComponent<AttributionSdkComponent>();
    sink_->Record(kAttribution, "AttachComponent", Json::array({host.name}));
}

void RecordedAttributionSdk::Start(const AttributionConfig& config) {
    Json c{{"appToken", config.appToken},
           {"environment", ToText(config.environment)},
           {"allowSuppressLogLevel", config.allowSuppressLogLevel},
           {"logLevel", ToText(config.logLevel)},
           {"sendInBackground", config.sendInBackground}};
    // The whole configuration is one argument: args is an array holding a single object, with the
    // environment and log level as text.
    sink_->Record(kAttribution, "Start", Json::array({std::move(c)}));
}

void RecordedAttributionSdk::TrackEvent(const AttributionEvent& event) {
    // Pairs rather than an object: the order and any repeated key survive as sent.
    Json partners = Json::array();
    for (const auto& [key, value] : event.partnerParameters) partners.push_back(Json::array({key, value}));
    sink_->Record(kAttribution, "TrackEvent",
                  Json::array({Json{{"token", event.token}, {"partnerParameters", std::move(partners)}}}));
}

void RecordedPublisherSdk::GameStart() {
    sink_->Record(kPublisher, "GameStart", Json::array());
}

void RecordedPublisherSdk::LevelStart(int32_t level, int32_t attemptNum, int32_t score) {
    sink_->Record(kPublisher, "LevelStart", Json::array({level, attemptNum, score}));
}

void RecordedPublisherSdk::LevelFail(int32_t level, int32_t attemptNum, int32_t score) {
    sink_->Record(kPublisher, "LevelFail", Json::array({level, attemptNum, score}));
}

void RecordedPublisherSdk::LevelComplete(int32_t level, int32_t attemptNum, int32_t score,
                                         const Reward& reward) {
    // Level 3, attempt 1 and score 500 give [3, 1, 500, {...}], the reward being the nested object
    // from ToJson.
    sink_->Record(kPublisher, "LevelComplete", Json::array({level, attemptNum, score, ToJson(reward)}));
}

void RecordedPublisherSdk::ErrorEvent(ErrorEventType type, std::string_view message) {
    // An Error with the message "disk full" is recorded as ["error", "disk full"].
    sink_->Record(kPublisher, "ErrorEvent", Json::array({ToText(type), message}));
}

void RecordedPublisherSdk::HideDebugOverlay() {
    // Recording is all that happens here; this backend has no overlay of its own to hide.
    sink_->Record(kPublisher, "HideDebugOverlay", Json::array());
}

}  // namespace engine
