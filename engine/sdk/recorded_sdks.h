#pragma once
// The four SDK layers as recording backends: each call goes to a CallSink as (sdk, call, args).
// The sink decides where records live (the outbox file, or memory for tests).
#include <memory>

#include "engine/sdk/analytics_sdk.h"
#include "engine/sdk/attribution_sdk.h"
#include "engine/sdk/call_sink.h"
#include "engine/sdk/publisher_sdk.h"
#include "engine/sdk/social_sdk.h"

namespace engine {

class RecordedSocialSdk final : public SocialSdk {
  public:
    explicit RecordedSocialSdk(std::shared_ptr<CallSink> sink) : sink_(std::move(sink)) {}
    bool IsInitialized() const override;
    // Completes at once: records the call, then runs onInitialized.
    void Initialize(std::function<void()> onInitialized) override;
    void ActivateApp() override;
    void LogAppEvent(std::string_view name, double valueToSum, const SocialParameters& parameters) override;

  private:
    std::shared_ptr<CallSink> sink_;
    bool initialized_ = false;
};

class RecordedAnalyticsSdk final : public AnalyticsSdk {
  public:
    explicit RecordedAnalyticsSdk(std::shared_ptr<CallSink> sink) : sink_(std::move(sink)) {}
    void Initialize() override;
    void ProgressionEvent(ProgressionStatus status, std::string_view progression01,
                          std::string_view progression02, std::string_view progression03) override;

  private:
    std::shared_ptr<CallSink> sink_;
};

class RecordedAttributionSdk final : public AttributionSdk {
  public:
    explicit RecordedAttributionSdk(std::shared_ptr<CallSink> sink) : sink_(std::move(sink)) {}
    // Adds an AttributionSdkComponent to host and records the host's name.
    void AttachComponent(Object& host) override;
    void Start(const AttributionConfig& config) override;
    void TrackEvent(const AttributionEvent& event) override;

  private:
    std::shared_ptr<CallSink> sink_;
};

class RecordedPublisherSdk final : public PublisherSdk {
  public:
    explicit RecordedPublisherSdk(std::shared_ptr<CallSink> sink) : sink_(std::move(sink)) {}
    void GameStart() override;
    void LevelStart(int32_t level, int32_t attemptNum, int32_t score) override;
    void LevelFail(int32_t level, int32_t attemptNum, int32_t score) override;
    void LevelComplete(int32_t level, int32_t attemptNum, int32_t score, const Reward& reward) override;
    void ErrorEvent(ErrorEventType type, std::string_view message) override;
    void HideDebugOverlay() override;

  private:
    std::shared_ptr<CallSink> sink_;
};

}  // namespace engine
