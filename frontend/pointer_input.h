#pragma once
// Mouse, touch and keyboard turned into the touch-input layer's frame: drags give the swipe
// axes, a tap that no UI control takes raises the D key, D and R pass through.
#include <functional>

#include <glm/glm.hpp>

#include "engine/input/touch_input.h"

namespace frontend {

// Swipe units per pixel at the 720-pixel-high reference window; taller windows give less per
// pixel, so a swipe over the same share of the screen turns the aim as far.
inline constexpr float kSwipeUnitsPerPixel = 0.1f;
inline constexpr float kReferenceHeight = 720.0f;
// A press that moves less than this (reference pixels) before release is a tap.
inline constexpr float kTapSlop = 12.0f;

// Window pixels (x right, y down) to swipe units (x right, y up).
glm::vec2 SwipeUnits(glm::vec2 pixelDelta, glm::ivec2 windowSize);

class PointerInput final : public engine::InputDriver {
  public:
    // Offered every tap at its window pixel; returns true when a UI control took it.
    using TapHandler = std::function<bool(glm::vec2 pixel)>;

    void SetTapHandler(TapHandler handler) { onTap_ = std::move(handler); }
    void SetWindowSize(glm::ivec2 size) { window_ = size; }
    // The player's aim sensitivity: swipes turn the aim this many times as far.
    void SetSensitivity(float sensitivity) { sensitivity_ = sensitivity; }

    // One pointer at a time (the left mouse button or the first finger), in window pixels.
    void PointerDown(glm::vec2 pixel);
    void PointerMove(glm::vec2 pixel);
    void PointerUp(glm::vec2 pixel);
    bool pointerDown() const { return down_; }
    // A key pressed on the keyboard; only D and R reach the game.
    void Key(char key);

    // Hands over what came in since the last frame.
    void Poll(engine::InputFrame& frame) override;
    // Forgets what came in since the last frame (drags and taps while the game is paused).
    void Discard() { pending_ = engine::InputFrame{}; }

  private:
    TapHandler onTap_;
    glm::ivec2 window_{1280, 720};
    float sensitivity_ = 1.0f;
    bool down_ = false;
    glm::vec2 last_{0.0f};
    float travelled_ = 0.0f;  // reference pixels since the press
    engine::InputFrame pending_;
};

}  // namespace frontend
