/*
 * Gathers pointer and key events between frames in pending_, which Poll adds to the engine's frame
 * and then empties. A press runs through PointerDown, PointerMove and PointerUp; moves and
 * releases without a press are ignored.
 */
#include "frontend/pointer_input.h"

#include <algorithm>
#include <cctype>

namespace frontend {

namespace {
float ReferenceScale(glm::ivec2 window) {
    return kReferenceHeight / static_cast<float>(std::max(window.y, 1));
}
}  // namespace

glm::vec2 SwipeUnits(glm::vec2 pixelDelta, glm::ivec2 windowSize) {
    // In a 1440-pixel-high window the scale is 0.5, so 100 pixels right and 100 down give (5, -5).
    const float s = kSwipeUnitsPerPixel * ReferenceScale(windowSize);
    return {pixelDelta.x * s, -pixelDelta.y * s};
}

void PointerInput::PointerDown(glm::vec2 pixel) {
    if (down_) return;
    down_ = true;
    last_ = pixel;
    travelled_ = 0.0f;
}

void PointerInput::PointerMove(glm::vec2 pixel) {
    if (!down_) return;
    const glm::vec2 delta = pixel - last_;
    last_ = pixel;
    // Adds up path length, not distance from the start: 10 pixels out and 10 back make 20 at the
    // reference height, which is no tap.
    travelled_ += glm::length(delta) * ReferenceScale(window_);
    const glm::vec2 units = SwipeUnits(delta, window_) * sensitivity_;
    pending_.mouseX += units.x;
    pending_.mouseY += units.y;
}

void PointerInput::PointerUp(glm::vec2 pixel) {
    if (!down_) return;
    // Counts the last stretch up to the release before the tap test.
    PointerMove(pixel);
    down_ = false;
    if (travelled_ >= kTapSlop) return;
    if (onTap_ && onTap_(pixel)) return;
    pending_.keysDown.insert('D');
}

void PointerInput::Key(char key) {
    const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    if (k == 'D' || k == 'R') pending_.keysDown.insert(k);
}

void PointerInput::Poll(engine::InputFrame& frame) {
    frame.mouseX += pending_.mouseX;
    frame.mouseY += pending_.mouseY;
    frame.keysDown.insert(pending_.keysDown.begin(), pending_.keysDown.end());
    pending_ = engine::InputFrame{};
}

}  // namespace frontend
