// A store of arbitrary values under the game's keys, read the way the game reads them, and each
// value put through the check of `store set`. Every read answers a value the game can use or fails
// with std::runtime_error (an unreadable record); the check answers or throws StoredValueError.
// Any other way out (a crash, an overflow, another exception) is a fault.
//
// The input is a list of entries: one byte picks the key, one byte the kind (even: a 32-bit
// integer from the next four bytes; odd: a text of the length given by the next byte).
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/core/engine.h"
#include "engine/store/memory_store.h"
#include "game/flow/game_constraints.h"
#include "game/flow/game_keys.h"
#include "game/flow/stored_value_check.h"

namespace {
using C = game::GameConstraints;

const std::string kKeys[] = {
    "GameVersion1",
    C::Coins,
    C::Gems,
    C::Level,
    C::LevelsIndex,
    C::LevelRepeatRate,
    C::LevelsRandomizationOrder,
    C::CurrentSelectedWeapons,
    C::DontDestroyCheck,
    C::FirstWeaponBuyTutorialCheck,
    C::Key(C::WeaponLockStatus, 0),
    C::Key(C::WeaponLockStatus, 3),
    C::Key(C::WeaponPrice, 1),
    C::Key(C::WeaponPrice, 3),
};

template <class Read>
void Try(Read read) {
    try {
        read();
    } catch (const std::runtime_error&) {
    } catch (const game::StoredValueError&) {
    }
}

void ReadEverything(game::GameKeys& keys) {
    keys.GetGameVersionKey(1);
    keys.GetCoins();
    keys.GetGems();
    keys.GetLevelNumber();
    keys.GetLevelNumberIndex();
    keys.GetLevelRepeatRate();
    keys.GetDontDrestroyCheck();
    keys.GetFirstWeaponBuyTutorialCheck();
    for (int w = -1; w <= 4; ++w) {
        keys.GetWeaponLockStatus(w);
        keys.GetWeaponPrice(w);
    }
    Try([&] { keys.GetLevelRandomizationOrder(); });
    Try([&] { keys.GetCurrentSelectedWeapons(); });
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::MemoryStore store;
    size_t at = 0;
    while (at + 2 <= size) {
        const std::string& key = kKeys[data[at] % std::size(kKeys)];
        const bool text = data[at + 1] & 1;
        at += 2;
        if (!text) {
            int32_t value = 0;
            const size_t n = std::min(sizeof value, size - at);
            std::memcpy(&value, data + at, n);
            at += n;
            store.SetInt(key, value);
            Try([&] { game::CheckStoredValue(key, std::to_string(value), 3); });
        } else {
            const size_t n = at < size ? std::min<size_t>(data[at], size - at - 1) : 0;
            const std::string value(reinterpret_cast<const char*>(data) + at + (at < size), n);
            at += n + (at < size);
            store.SetString(key, value);
            Try([&] { game::CheckStoredValue(key, value, 3); });
        }
    }
    // One engine for every input (making one is slow); each input brings its own store. It is
    // never destroyed: at exit the engine's registries may already be gone.
    static engine::MemoryStore& empty = *new engine::MemoryStore;
    static engine::Engine& engine = *new engine::Engine;
    static game::GameKeys* keys = [] {
        engine.SetStore(&empty);
        return &engine.CreateObject("keys").AddComponent<game::GameKeys>();
    }();
    engine.SetStore(&store);
    keys->Initialization();
    ReadEverything(*keys);
    engine.SetStore(&empty);
    return 0;
}
