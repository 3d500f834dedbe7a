#pragma once
// The weapon enumeration; its value is also the weapon's index in the lock-status and price keys.
#include <cstdint>

namespace game {

class Weapon {
  public:
    enum Weapon_ : int32_t { Arrow = 0, Sword = 1, Nuke = 2, Grenade = 3 };
    // Every value: what a content field of this kind accepts.
    static constexpr Weapon_ All[] = {Arrow, Sword, Nuke, Grenade};
};

}  // namespace game
