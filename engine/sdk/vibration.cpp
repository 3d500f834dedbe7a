/*
 * Records each request as asked, then passes it to any device.
 */
#include "engine/sdk/vibration.h"

#include <algorithm>

namespace engine {

void Vibration::Vibrate(int ms) {
    requests_.push_back(ms);
    if (device_) device_(std::max(ms, 0));
}

}  // namespace engine
