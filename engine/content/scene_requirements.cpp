/*
 * Keeps the registered scene requirements in one list, built on first use so that registrations
 * during static initialisation already find it.
 */
#include "engine/content/scene_requirements.h"

namespace engine {
namespace {
std::vector<SceneRequirement>& Registered() {
    static std::vector<SceneRequirement> requirements;
    return requirements;
}
}  // namespace

void AddSceneRequirement(SceneRequirement requirement) {
    Registered().push_back(std::move(requirement));
}

const std::vector<SceneRequirement>& SceneRequirements() {
    return Registered();
}

}  // namespace engine
