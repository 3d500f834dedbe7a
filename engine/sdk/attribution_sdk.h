#pragma once
// The attribution SDK layer: a configured start and tracked events.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Object;

enum class AttributionEnvironment { Sandbox, Production };
enum class AttributionLogLevel { Verbose, Debug, Info, Warn, Error, Assert, Suppress };

// How the SDK is started.
struct AttributionConfig {
    AttributionConfig(std::string token, AttributionEnvironment env, bool allowSuppress)
        : appToken(std::move(token)), environment(env), allowSuppressLogLevel(allowSuppress) {}
    std::string appToken;
    AttributionEnvironment environment;
    bool allowSuppressLogLevel;
    AttributionLogLevel logLevel = AttributionLogLevel::Info;
    bool sendInBackground = false;
};

// One event to track: its token and partner parameters in order.
struct AttributionEvent {
    explicit AttributionEvent(std::string eventToken) : token(std::move(eventToken)) {}
    // Appends a partner parameter.
    void AddPartnerParameter(std::string key, std::string value) {
        partnerParameters.emplace_back(std::move(key), std::move(value));
    }
    std::string token;
    std::vector<std::pair<std::string, std::string>> partnerParameters;
};

class AttributionSdk {
  public:
    virtual ~AttributionSdk() = default;
    // Puts the SDK's component on the given (new) scene object.
    virtual void AttachComponent(Object& host) = 0;
    // Starts the SDK with the configuration.
    virtual void Start(const AttributionConfig& config) = 0;
    // Sends the event.
    virtual void TrackEvent(const AttributionEvent& event) = 0;
};

}  // namespace engine
