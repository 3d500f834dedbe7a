/*
 * Gathers swipe deltas and keys into a pending frame, which Latch, after polling the driver, makes
 * current for the readers and the observer.
 */
#include "engine/input/touch_input.h"

#include <cctype>

namespace engine {

float TouchInput::GetAxis(std::string_view axis) const {
    if (axis == "Mouse X") return current_.mouseX;
    if (axis == "Mouse Y") return current_.mouseY;
    return 0.0f;
}

void TouchInput::Queue(float mouseX, float mouseY, std::string_view keys) {
    next_.mouseX += mouseX;
    next_.mouseY += mouseY;
    for (char k : keys) next_.keysDown.insert(static_cast<char>(std::toupper(static_cast<unsigned char>(k))));
}

void TouchInput::Latch() {
    if (driver_) {
        polling_ = true;
        driver_->Poll(next_);
        polling_ = false;
    }
    current_ = std::move(next_);
    // Moving leaves the floats as they were, so without this the old deltas would count again.
    next_ = InputFrame{};
    if (observer_) observer_(current_);
}

}  // namespace engine
