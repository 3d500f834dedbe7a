/*
 * Builds the attribution SDK's configuration from the component's token and starts the SDK on a
 * scene object made for it.
 */
#include "game/analytics/attribution_startup.h"

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/sdk/attribution_sdk.h"

namespace game {
namespace {
const engine::Registration<AttributionStartup> kRegistration("AttributionStartup", [](auto& t) {
    t.Field("appToken", &AttributionStartup::appToken);
});
}  // namespace

void AttributionStartup::FirstFrame() {
    InitAttribution(appToken);
}

void AttributionStartup::InitAttribution(const std::string& token) {
    auto* sdk = engine().services().Find<engine::AttributionSdk>();
    // Checked before the object is created, so a missing layer leaves no empty "Attribution"
    // object behind.
    if (!sdk) throw std::runtime_error("the attribution SDK layer is missing");
    engine::AttributionConfig config(token, engine::AttributionEnvironment::Production, true);
    config.logLevel = engine::AttributionLogLevel::Info;
    config.sendInBackground = true;
    engine::Object& host = engine().CreateObject("Attribution");
    // The component is attached before Start, so its host is in place when the SDK begins.
    sdk->AttachComponent(host);
    sdk->Start(config);
}

}  // namespace game
