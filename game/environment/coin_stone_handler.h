#pragma once
// A coin stone: a pickup in a level that the player collects by hitting it with any weapon. The
// first weapon contact adds one coin to the level's broken-stuff coins (paid with the level's
// award) and switches the stone off half a second later.
#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace engine {
class Collider;
}

namespace game {

class CoinStoneHandler : public engine::Component {
  public:
    static constexpr float kOffDelay = 0.5f;

    void TriggerEnter(engine::Collider& other) override;

    // Still collectable: no weapon has touched it yet.
    bool collectable() const { return allow; }

  private:
    // Deactivates the stone's object `time` seconds from now.
    engine::Routine DelayOff(float time);

    bool allow = true;
};

}  // namespace game
