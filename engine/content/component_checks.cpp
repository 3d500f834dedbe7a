/*
 * Holds the component checks in a function-local list, created on first use so static initialisers
 * elsewhere can add to it.
 */
#include "engine/content/component_checks.h"

namespace engine {
namespace {
std::vector<RegisteredCheck>& Registered() {
    static std::vector<RegisteredCheck> checks;
    return checks;
}
}  // namespace

void AddComponentCheck(RegisteredCheck check) {
    Registered().push_back(std::move(check));
}

const std::vector<RegisteredCheck>& ComponentChecks() {
    return Registered();
}

}  // namespace engine
