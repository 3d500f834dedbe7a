#pragma once
// The vibration layer: vibrate the device for a number of milliseconds. The latest requests are
// kept (tests read them); a frontend may hook a device, such as a game-controller rumble.
#include <functional>
#include <vector>

namespace engine {

class Vibration {
  public:
    // Requests kept, in room taken up front: a long game vibrates on every strike and hit, and its
    // record stays this size instead of growing as it goes.
    static constexpr size_t kKept = 1024;

    Vibration() { requests_.reserve(kKept); }

    // Asks for a vibration of ms milliseconds (negative counts as 0); passed to the device if set.
    void Vibrate(int ms);

    // The latest kKept requests (every one, in a shorter run), in order, as asked.
    const std::vector<int>& requests() const { return requests_; }
    void ClearRequests() { requests_.clear(); }
    // The device that carries requests out; an empty function removes it.
    void SetDevice(std::function<void(int ms)> device) { device_ = std::move(device); }

  private:
    std::vector<int> requests_;
    std::function<void(int ms)> device_;
};

}  // namespace engine
