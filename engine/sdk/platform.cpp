/*
 * Builds the set of platform layers around one shared call sink and hands it to the service
 * registry. The two backend makers differ only in the sink they pass to MakePlatform, and
 * InstallPlatform then takes the layers over.
 */
#include "engine/sdk/platform.h"

#include "engine/core/services.h"
#include "engine/sdk/outbox.h"
#include "engine/sdk/recorded_sdks.h"

namespace engine {

PlatformLayers MakePlatform(std::shared_ptr<CallSink> sink) {
    PlatformLayers layers;
    layers.social = std::make_unique<RecordedSocialSdk>(sink);
    layers.analytics = std::make_unique<RecordedAnalyticsSdk>(sink);
    layers.attribution = std::make_unique<RecordedAttributionSdk>(sink);
    // The last user can take the pointer by move; the three layers above hold their own copies, so
    // all four SDKs record into one sink.
    layers.publisher = std::make_unique<RecordedPublisherSdk>(std::move(sink));
    layers.vibration = std::make_unique<Vibration>();
    return layers;
}

PlatformLayers MakeOutboxPlatform(const std::filesystem::path& outboxFile, std::function<double()> clock) {
    return MakePlatform(Outbox::Open(outboxFile, std::move(clock)));
}

PlatformLayers MakeRecordingPlatform(std::shared_ptr<CallRecorder>& outRecorder,
                                     std::function<double()> clock) {
    outRecorder = std::make_shared<CallRecorder>(std::move(clock));
    return MakePlatform(outRecorder);
}

void InstallPlatform(PlatformLayers layers, Services& services) {
    // A missing layer is simply not installed: its users find none and report it.
    auto install = [&services]<class T>(std::unique_ptr<T> layer) {
        // T comes from the declared pointer type, so a RecordedSocialSdk is registered as
        // SocialSdk, the type its users look up.
        if (layer) services.Set<T>(std::move(layer));
    };
    install(std::move(layers.social));
    install(std::move(layers.analytics));
    install(std::move(layers.attribution));
    install(std::move(layers.publisher));
    install(std::move(layers.vibration));
}

}  // namespace engine
