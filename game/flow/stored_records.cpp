/*
 * Turns the two stored records into JSON text and back. Both readers share one helper that parses
 * the text, finds the named array and returns its numbers as 64-bit integers, so each can test the
 * range before narrowing. They differ on a bad number: the weapon reader sets it aside and goes
 * on, the order reader throws.
 */
#include "game/flow/stored_records.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "game/weapons/weapon_kinds.h"

namespace game {
namespace {

// The whole numbers of the record's one array member, at their full size: a number outside
// 32 bits must not wrap round into one that looks right.
std::vector<int64_t> ReadIntArray(const std::string& text, const char* member) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {  // malformed, or a number past a double
        // The library's exceptions do not derive from std::runtime_error, so they are converted to
        // the one type callers catch.
        throw std::runtime_error(std::string("stored ") + member + " record does not parse: " + e.what());
    }
    // The order of these tests matters: operator[] throws on most non-objects and would insert a
    // null for a missing member.
    if (!j.is_object() || !j.contains(member) || !j[member].is_array())
        throw std::runtime_error(std::string("stored record has no array \"") + member + "\": " + text);
    std::vector<int64_t> out;
    for (const auto& v : j[member]) {
        // Tested before the general integer case, which also accepts unsigned values: 2^63 read as
        // int64_t would turn negative. Held at the maximum, it still fails both readers' range
        // tests.
        if (v.is_number_unsigned() &&
            v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            out.push_back(std::numeric_limits<int64_t>::max());
        else if (v.is_number_integer())
            out.push_back(v.get<int64_t>());
        else
            throw std::runtime_error(std::string("stored ") + member + " holds a non-integer");
    }
    return out;
}

bool NamesAWeapon(int64_t v) {
    // The range is tested before the cast, since 2^32 cut down to an int would be 0.
    return v >= INT32_MIN && v <= INT32_MAX && FindWeaponKind(static_cast<int>(v)) != nullptr;
}

}  // namespace

std::string CurrentSelectedWeapons::ToJson() const {
    nlohmann::json arr = nlohmann::json::array();
    for (Weapon::Weapon_ w : Weapons) arr.push_back(static_cast<int32_t>(w));
    return nlohmann::json{{"Weapons", arr}}.dump();
}

CurrentSelectedWeapons CurrentSelectedWeapons::FromJson(const std::string& text,
                                                        std::vector<int64_t>* unknown) {
    CurrentSelectedWeapons r;
    for (int64_t v : ReadIntArray(text, "Weapons")) {
        if (NamesAWeapon(v))
            r.Weapons.push_back(static_cast<Weapon::Weapon_>(v));
        else if (unknown)
            unknown->push_back(v);
    }
    return r;
}

std::string LevelRandomization::ToJson() const {
    return nlohmann::json{{"order", order}}.dump();
}

LevelRandomization LevelRandomization::FromJson(const std::string& text) {
    LevelRandomization r;
    for (int64_t v : ReadIntArray(text, "order")) {
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            throw std::runtime_error("stored order holds " + std::to_string(v) + ", which is no level");
        r.order.push_back(static_cast<int32_t>(v));
    }
    return r;
}

}  // namespace game
