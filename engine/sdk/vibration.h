#pragma once
// The vibration layer: vibrate the device for a number of milliseconds. Every request is kept
// (tests read them); a frontend may hook a device, such as a game-controller rumble.
#include <functional>
#include <vector>

namespace engine {

class Vibration {
  public:
    // Asks for a vibration of ms milliseconds (negative counts as 0); passed to the device if set.
    void Vibrate(int ms);

    // Every request so far, in order, as asked.
    const std::vector<int>& requests() const { return requests_; }
    void ClearRequests() { requests_.clear(); }
    // The device that carries requests out; an empty function removes it.
    void SetDevice(std::function<void(int ms)> device) { device_ = std::move(device); }

  private:
    std::vector<int> requests_;
    std::function<void(int ms)> device_;
};

}  // namespace engine
