#pragma once
// The aim camera: swipes turn the rig within limits during play; in the main menu it holds the
// level's start angles.
#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace game {

class PlayerCamera : public engine::Component {
  public:
    // Degrees of turn per unit of swipe delta.
    float mouseSensitivity = 1.0f;
    // Lowest (x) and highest (y) horizontal angle, degrees.
    glm::vec2 XMinMax{-45.0f, 45.0f};
    // Lowest (x) and highest (y) vertical angle, degrees.
    glm::vec2 YMinMax{-10.0f, 45.0f};
    // Current angles about the vertical (x) and horizontal (y) axes, degrees.
    float valuex = 0.0f;
    float valuey = 0.0f;

    void Frame() override;
};

}  // namespace game
