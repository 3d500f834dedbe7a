#pragma once
// The check behind hand-written saved values (`barrage store set KEY VALUE`): the key must be one the
// game keeps, and the value must have that key's type, so a tester can reach any saved state
// without leaving one the game cannot read.
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "engine/store/key_value_store.h"

namespace game {

// Thrown with a one-line reason: an unknown key, or a value that does not fit the key.
class StoredValueError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// The value to store under `key`, from its text: an integer for the integer keys; for
// "CurrentSelectedWeapons" and "LevelsRandomizationOrder" the record's JSON, parsed, checked and
// written back as the game writes it. A level order names no level twice and none below 0; with
// `levelCount` known, its first levelCount entries name every level once. Throws StoredValueError.
engine::StoreValue CheckStoredValue(std::string_view key, std::string_view value,
                                    std::optional<size_t> levelCount = std::nullopt);

}  // namespace game
