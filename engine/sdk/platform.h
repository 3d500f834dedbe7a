#pragma once
// The platform layers the game talks to: the four analytics SDKs and vibration, with the two
// ready-made backends (the durable outbox for the program, an in-memory recorder for tests).
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/sdk/analytics_sdk.h"
#include "engine/sdk/attribution_sdk.h"
#include "engine/sdk/call_recorder.h"
#include "engine/sdk/call_sink.h"
#include "engine/sdk/publisher_sdk.h"
#include "engine/sdk/social_sdk.h"
#include "engine/sdk/vibration.h"

namespace engine {

class Services;

struct PlatformLayers {
    std::unique_ptr<SocialSdk> social;
    std::unique_ptr<AnalyticsSdk> analytics;
    std::unique_ptr<AttributionSdk> attribution;
    std::unique_ptr<PublisherSdk> publisher;
    std::unique_ptr<Vibration> vibration;
};

// The four SDKs recording into sink, and a vibration layer with no device.
PlatformLayers MakePlatform(std::shared_ptr<CallSink> sink);
// The program's layers: every SDK call appended to the outbox file (see Outbox::Open; throws
// StoreError when it cannot be opened).
PlatformLayers MakeOutboxPlatform(const std::filesystem::path& outboxFile, std::function<double()> clock);
// The test layers: every SDK call kept by a new recorder, handed back in outRecorder.
PlatformLayers MakeRecordingPlatform(std::shared_ptr<CallRecorder>& outRecorder,
                                     std::function<double()> clock = {});

// Moves each layer into services, where the game finds it by its interface type
// (services.Find<SocialSdk>(), ..., services.Find<Vibration>()).
void InstallPlatform(PlatformLayers layers, Services& services);

}  // namespace engine
