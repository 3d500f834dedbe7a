#pragma once
// The two records kept in the store as JSON text: {"Weapons":[0,1]} and {"order":[0,1,2]}.
#include <cstdint>
#include <string>
#include <vector>

#include "game/weapons/weapon.h"

namespace game {

class CurrentSelectedWeapons {
  public:
    std::vector<Weapon::Weapon_> Weapons;

    std::string ToJson() const;
    // Parses the stored text; throws std::runtime_error when it does not parse. Entries that name
    // no weapon (99, -1, 2^40) are left out, and put into `unknown` when given.
    static CurrentSelectedWeapons FromJson(const std::string& text, std::vector<int64_t>* unknown = nullptr);
};

class LevelRandomization {
  public:
    std::vector<int32_t> order;

    std::string ToJson() const;
    // Parses the stored text; throws std::runtime_error when it does not parse or holds a number
    // outside 32 bits.
    static LevelRandomization FromJson(const std::string& text);
};

}  // namespace game
