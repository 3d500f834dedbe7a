#pragma once
// The game-analytics SDK layer: progression events.
#include <string_view>

namespace engine {

enum class ProgressionStatus { Start, Fail, Complete };

class AnalyticsSdk {
  public:
    virtual ~AnalyticsSdk() = default;
    // Starts the SDK.
    virtual void Initialize() = 0;
    // Reports a progression step with its status and three progression texts.
    virtual void ProgressionEvent(ProgressionStatus status, std::string_view progression01,
                                  std::string_view progression02, std::string_view progression03) = 0;
};

}  // namespace engine
