#pragma once
// The publisher SDK layer: game and level progress, rewards and error events.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct VirtualCurrency {
    std::string name;
    std::string type;
    int32_t amount = 0;
};

struct Reward {
    std::string name;
    std::vector<VirtualCurrency> currencies;
};

enum class ErrorEventType { Debug, Info, Warning, Error, Critical };

class PublisherSdk {
  public:
    virtual ~PublisherSdk() = default;
    // The application has started.
    virtual void GameStart() = 0;
    virtual void LevelStart(int32_t level, int32_t attemptNum, int32_t score) = 0;
    virtual void LevelFail(int32_t level, int32_t attemptNum, int32_t score) = 0;
    virtual void LevelComplete(int32_t level, int32_t attemptNum, int32_t score, const Reward& reward) = 0;
    // Reports a caught failure (or another message) of the given type.
    virtual void ErrorEvent(ErrorEventType type, std::string_view message) = 0;
    // Hides the SDK's debug overlay.
    virtual void HideDebugOverlay() = 0;
};

}  // namespace engine
