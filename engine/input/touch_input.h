#pragma once
// Touch-input layer: this frame's swipe deltas ("Mouse X", "Mouse Y") and keys pressed this frame.
// A driver (the frontend, a test, the autoplay) fills each frame; the engine latches it in phase 1.
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace engine {

struct InputFrame {
    float mouseX = 0.0f;      // swipe delta this frame, right positive
    float mouseY = 0.0f;      // swipe delta this frame, up positive
    std::set<char> keysDown;  // upper-case letters pressed this frame ('D', 'R')
};

class InputDriver {
  public:
    virtual ~InputDriver() = default;
    // Adds this frame's input; called once a frame before anything reads it.
    virtual void Poll(InputFrame& frame) = 0;
};

class TouchInput {
  public:
    // The axis of this frame; 0 for unknown names.
    float GetAxis(std::string_view axis) const;
    // Was the key pressed this frame? Letters are upper-case.
    bool GetKeyDown(char key) const { return current_.keysDown.count(key) > 0; }
    const InputFrame& current() const { return current_; }
    // Whether the driver is being polled now (input given inside the frame, not before it).
    bool polling() const { return polling_; }

    // Drivers feed the next frame; several may add to it (nullptr removes).
    void SetDriver(InputDriver* driver) { driver_ = driver; }
    // Called with each frame's input as it becomes current (a recorder of the run).
    void SetLatchObserver(std::function<void(const InputFrame&)> observer) {
        observer_ = std::move(observer);
    }
    // Queues input for the next frame directly (tests).
    void Queue(float mouseX, float mouseY, std::string_view keys = "");
    // Phase 1: this frame's input becomes current.
    void Latch();

  private:
    InputDriver* driver_ = nullptr;
    std::function<void(const InputFrame&)> observer_;
    InputFrame next_;
    InputFrame current_;
    bool polling_ = false;
};

}  // namespace engine
