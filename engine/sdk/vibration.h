#pragma once
// The vibration layer: vibrate the device for a number of milliseconds. Every request is kept
// (tests read them); a frontend may hook a device, such as a game-controller rumble.
#include <functional>
#include <vector>

namespace engine {

class Vibration {
  public:
    // Room for the record taken up front: a game vibrates on strikes and hits, and the record
    // should not grow mid-fight in the first minutes of play.
    static constexpr size_t kRoomAhead = 4096;

    Vibration() { requests_.reserve(kRoomAhead); }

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
