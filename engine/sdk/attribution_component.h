#pragma once
// The attribution SDK's component: marks the scene object the SDK lives on. It has no behaviour
// of its own; the recording backends do the SDK's work.
#include "engine/core/component.h"

namespace engine {

class AttributionSdkComponent final : public Component {};

}  // namespace engine
