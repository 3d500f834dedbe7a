#pragma once

namespace game {

// The per-frame step of enemies and projectiles, called by UpdateManager instead of a frame call.
class IBatchUpdate {
  public:
    virtual ~IBatchUpdate() = default;
    virtual void BatchUpdate() = 0;
};

}  // namespace game
