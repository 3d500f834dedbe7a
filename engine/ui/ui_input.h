#pragma once
// Presses on the interface. The frontend (mouse, touch) and the autoplay driver press at a screen
// pixel (origin bottom-left, y up) of a screen of the given size; the topmost element there that
// takes presses decides: a button (or an element inside one) runs the button's event, anything
// else that takes presses (an image, by default) keeps the press from what lies beneath.
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

class Engine;
class Object;
class Button;

// Told of every press at a point, by whatever path it came (a recorder of the run). Set it as the
// engine's service to hear them.
class PressObserver {
  public:
    virtual ~PressObserver() = default;
    // A press reaches the button on top there; a tap reaches a button even beneath a blocker.
    enum class Kind { Press, Tap };
    virtual void Pressed(glm::vec2 screenPixel, glm::vec2 screenSize, Kind kind) = 0;
};

// Objects of every root canvas in drawing order: canvases by sorting order (then creation), each
// depth first, parents before children, siblings in order. Only objects active in the hierarchy.
std::vector<Object*> UiDrawOrder(Engine& engine);
// The topmost object at the point that takes presses, or nullptr.
Object* HitTest(Engine& engine, glm::vec2 screenPixel, glm::vec2 screenSize);
// The button of the topmost element at the point that takes presses, whether or not it can be
// pressed now; nullptr when that element is no button or inside none.
Button* ButtonUnder(Engine& engine, glm::vec2 screenPixel, glm::vec2 screenSize);
// The button a press at the point would reach, or nullptr (nothing there, or blocked).
Button* ButtonAt(Engine& engine, glm::vec2 screenPixel, glm::vec2 screenSize);
// Presses at the point; true when a button took the press and ran its event.
bool PressAt(Engine& engine, glm::vec2 screenPixel, glm::vec2 screenSize);
// A player's tap at the point: presses the button there when it can be pressed. True when the tap
// landed on a button at all, so that a tap meant for a button (even one that cannot be pressed now,
// or whose event failed) is never also taken for a tap on the screen behind it, such as the start.
bool TapAt(Engine& engine, glm::vec2 screenPixel, glm::vec2 screenSize);

// The first button that can be pressed whose object has the name, or whose path ends with it
// when it holds a slash ("LevelComplete/Next"); nullptr when there is none.
Button* FindButton(Engine& engine, std::string_view name);
// The centre of the button's rect in screen pixels.
glm::vec2 ButtonCentre(const Button& button, glm::vec2 screenSize);
// Presses at the named button's centre, as a player would; true when that button took the press.
bool PressButton(Engine& engine, std::string_view name, glm::vec2 screenSize);

}  // namespace engine
