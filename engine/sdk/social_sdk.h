#pragma once
// The social SDK layer: app activation and app events.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// An app event parameter: an integer or a text.
using SocialValue = std::variant<int32_t, std::string>;
// App event parameters, in the order they are sent.
using SocialParameters = std::vector<std::pair<std::string, SocialValue>>;

class SocialSdk {
  public:
    virtual ~SocialSdk() = default;
    // Whether Initialize has completed.
    virtual bool IsInitialized() const = 0;
    // Starts the SDK; onInitialized runs (on the main thread) once it is ready.
    virtual void Initialize(std::function<void()> onInitialized) = 0;
    // Marks the app as active (at start and on every resume).
    virtual void ActivateApp() = 0;
    // Logs an app event with a value to sum and its parameters in order.
    virtual void LogAppEvent(std::string_view name, double valueToSum,
                             const SocialParameters& parameters) = 0;
};

}  // namespace engine
