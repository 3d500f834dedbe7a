/*
 * Checks a typed key and value and returns what the store is to hold, or throws a StoredValueError
 * with the reason. The key picks the path: the two record keys pass a strict shape check, then the
 * record's own reader, then further rules, and come back as newly written JSON. Integer keys need
 * text that is one whole number, and any other key is refused. Nothing is written to the store
 * here.
 */
#include "game/flow/stored_value_check.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "game/flow/game_constraints.h"
#include "game/flow/stored_records.h"
#include "game/weapons/weapon_kinds.h"

namespace game {
namespace {

using C = GameConstraints;

// Being [[noreturn]], it lets a function that returns a value end in a refusal without a return
// after it.
[[noreturn]] void Refuse(std::string reason) {
    throw StoredValueError(std::move(reason));
}

int32_t ParseInt(std::string_view key, std::string_view text) {
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character it cannot use, so "12x" yields 12 with `end` at the
    // x; comparing `end` with the text's end refuses it. A number too wide, such as 3000000000,
    // comes back as an error in `ec`.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        Refuse(std::string(key) + " takes a 32-bit integer, not '" + std::string(text) + "'");
    return v;
}

// "WeaponPrice3" -> 3 for a family base; nothing when `key` is not base + decimal digits.
std::optional<int> FamilyNumber(std::string_view key, std::string_view base) {
    // A key equal to the bare base has no digits, hence no number.
    if (key.size() <= base.size() || key.substr(0, base.size()) != base) return std::nullopt;
    const std::string_view digits = key.substr(base.size());
    int n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // Only the game's own spelling: "WeaponPrice03" or "WeaponPrice-1" is some other key.
    if (ec != std::errc() || end != digits.data() + digits.size() || std::to_string(n) != digits)
        return std::nullopt;
    return n;
}

// The record's text must be one JSON object whose only member is `member`, an array of 32-bit
// integers (checked here, since a wider number would be cut down to some other value when read).
void CheckShape(std::string_view key, std::string_view text, const char* member) {
    // The final false makes a failed parse return a discarded value instead of throwing.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) Refuse(std::string(key) + " takes JSON, and this does not parse");
    const std::string shape = std::string(key) + " takes {\"" + member + "\": [integers]}";
    // A second member is refused because the record readers ignore it, and it would vanish without
    // a word when the record is written back.
    if (!j.is_object() || j.size() != 1 || !j.contains(member) || !j[member].is_array()) Refuse(shape);
    for (const nlohmann::json& v : j[member]) {
        // The parser holds non-negative integers as unsigned, so these need only the upper bound,
        // compared at full width; negative ones take the signed branch. 3000000000 fails, -5
        // passes here, and 3.0 fails because it is a floating-point number.
        const bool fits =
            v.is_number_integer() &&
            (v.is_number_unsigned() ? v.get<uint64_t>() <= INT32_MAX
                                    : v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX);
        if (!fits) Refuse(shape + ", and " + v.dump() + " is not a 32-bit integer");
    }
}

std::string Weapons(std::string_view key, std::string_view text) {
    CheckShape(key, text, "Weapons");
    CurrentSelectedWeapons record;
    std::vector<int64_t> unknown;
    try {
        // Without `unknown` the reader would drop such entries silently; collecting them lets the
        // first one be named in the refusal.
        record = CurrentSelectedWeapons::FromJson(std::string(text), &unknown);
    } catch (const std::runtime_error& e) {
        Refuse(std::string(key) + ": " + e.what());
    }
    if (!unknown.empty())
        Refuse(std::string(key) + ": " + std::to_string(unknown.front()) + " is no weapon (0 to " +
               std::to_string(WeaponKinds().size() - 1) + ")");
    // Writing the record back gives the game's own layout, whatever spacing was typed.
    return record.ToJson();
}

std::string Order(std::string_view key, std::string_view text, std::optional<size_t> levelCount) {
    CheckShape(key, text, "order");
    LevelRandomization record;
    try {
        record = LevelRandomization::FromJson(std::string(text));
    } catch (const std::runtime_error& e) {
        Refuse(std::string(key) + ": " + e.what());
    }
    // The game plays each level once a pass, and refuses an order that does otherwise.
    std::set<int32_t> seen;
    for (int32_t index : record.order) {
        if (index < 0)
            Refuse(std::string(key) + ": a level index is never negative, not " + std::to_string(index));
        // Duplicates throw, so seen.size() is also the position of this entry, and the upper bound
        // holds for the first levelCount entries only. With 3 levels, [2,0,1,7] passes because 7
        // comes fourth, while [0,3,1,2] is refused at the 3.
        if (levelCount && seen.size() < *levelCount && index >= static_cast<int64_t>(*levelCount))
            Refuse(std::string(key) + ": there is no level " + std::to_string(index) + " (the game has " +
                   std::to_string(*levelCount) + ", from 0)");
        if (!seen.insert(index).second)
            Refuse(std::string(key) + ": level " + std::to_string(index) + " is named twice");
    }
    // The entries are distinct by now, so too few of them means a level is left out: [0,1] is
    // refused when there are 3 levels.
    if (levelCount && record.order.size() < *levelCount)
        Refuse(std::string(key) + ": the game has " + std::to_string(*levelCount) +
               " levels, and the order names " + std::to_string(record.order.size()));
    return record.ToJson();
}

bool IsIntegerKey(std::string_view key) {
    for (const char* k : {C::Coins, C::Gems, C::Level, C::LevelsIndex, C::LevelRepeatRate,
                          C::DontDestroyCheck, C::FirstWeaponBuyTutorialCheck})
        if (key == k) return true;
    // Any number parsed after this base will do, whereas the two weapon families below also need a
    // number that FindWeaponKind knows.
    if (FamilyNumber(key, C::GameVersion)) return true;
    for (const char* base : {C::WeaponLockStatus, C::WeaponPrice})
        if (auto n = FamilyNumber(key, base); n && FindWeaponKind(*n)) return true;
    return false;
}

}  // namespace

engine::StoreValue CheckStoredValue(std::string_view key, std::string_view value,
                                    std::optional<size_t> levelCount) {
    if (key == C::CurrentSelectedWeapons) return Weapons(key, value);
    if (key == C::LevelsRandomizationOrder) return Order(key, value, levelCount);
    if (IsIntegerKey(key)) return ParseInt(key, value);
    Refuse("unknown key '" + std::string(key) + "': the game keeps Coins, Gems, Level, LevelsIndex, " +
           "LevelsRandomizationOrder, LevelRepeatRate, CurrentSelectedWeapons, WeaponLockStatus0-3, " +
           "WeaponPrice0-3, DontDestroyCheck, FirstWeaponBuyTutorialCheck and GameVersionN");
}

}  // namespace game
