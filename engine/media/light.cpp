/*
 * Finds the light and the scene-wide settings that apply now, by walking the engine's components
 * and taking the first active, enabled one. The two lookups differ when there is none: the light's
 * returns nullptr, which callers must check, while the settings' falls back to shared defaults.
 */
#include "engine/media/light.h"

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"

namespace engine {

glm::vec3 DirectionalLight::direction() const {
    return transform().forward();
}

DirectionalLight* DirectionalLight::Main(const Engine& engine) {
    for (DirectionalLight* l : engine.Each<DirectionalLight>())
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

const RenderSettings& RenderSettings::Current(const Engine& engine) {
    for (RenderSettings* s : engine.Each<RenderSettings>())
        if (s->isActiveAndEnabled()) return *s;
    // Built on first need and kept for the rest of the program, so this reference stays valid; one
    // to a component lasts only as long as that component.
    static const RenderSettings kDefaults;
    return kDefaults;
}

namespace {
const Registration<DirectionalLight> kLight("DirectionalLight", [](auto& t) {
    t.Field("color", &DirectionalLight::color);
    t.Field("intensity", &DirectionalLight::intensity);
    t.Field("shadows", &DirectionalLight::shadows);
});
const Registration<RenderSettings> kSettings("RenderSettings", [](auto& t) {
    t.Field("ambientColor", &RenderSettings::ambientColor);
    t.Field("fog", &RenderSettings::fog);
    t.Field("fogColor", &RenderSettings::fogColor);
    t.Field("fogStart", &RenderSettings::fogStart);
    t.Field("fogEnd", &RenderSettings::fogEnd);
});
}  // namespace

}  // namespace engine
